#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// A session to navigate to in a window's session list.
struct SessionNavigationTarget {
    QUuid serverId;
    QString sessionName;
    std::optional<QString> socketName;
    std::optional<QString> title;

    bool operator==(const SessionNavigationTarget&) const = default;
};

} // namespace pelicarte
