#pragma once

#include "PelicarteCore/model/SessionRowId.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// One listed session's scrollback as the pane's find searches it, with the names its row shows.
struct SessionScrollbackSnapshot {
    QUuid serverId;
    QString sessionName;
    std::optional<QString> socketName;
    QString label;
    QString serverName;
    QString capturedText;

    QString id() const { return sessionRowId(serverId, socketName, sessionName); }
    bool operator==(const SessionScrollbackSnapshot&) const = default;
};

} // namespace pelicarte
