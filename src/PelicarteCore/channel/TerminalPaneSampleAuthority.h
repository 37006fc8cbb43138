#pragma once

#include "PelicarteCore/channel/TerminalReplyMode.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// Reply authority granted by one status sweep to the panes of one session: a pane takes it only
// when the epoch is newer than its attach and than the last one it accepted.
struct TerminalPaneSampleAuthority {
    QUuid serverId;
    QString sessionName;
    std::optional<QString> socketName;
    TerminalReplyMode mode = TerminalReplyMode::unknown;
    quint64 epoch = 0;

    bool operator==(const TerminalPaneSampleAuthority&) const = default;
};

} // namespace pelicarte
