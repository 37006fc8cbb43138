#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// The value a session window is opened with.
struct SessionWindowKey {
    QUuid serverId;
    QString sessionName;
    std::optional<QString> socketName;
    std::optional<QString> title;

    bool operator==(const SessionWindowKey&) const = default;
};

} // namespace pelicarte
