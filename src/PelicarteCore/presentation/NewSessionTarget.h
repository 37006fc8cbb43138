#pragma once

#include <QList>
#include <QUuid>

#include <optional>

namespace pelicarte::NewSessionTarget {

struct Candidates {
    std::optional<QUuid> focusedServerId;
    std::optional<QUuid> recentServerId;
    std::optional<QUuid> defaultServerId;
    QList<QUuid> configuredServerIds;
};

// The server a new session goes to when the user did not pick one: the focused, recent or
// default server that is still configured, else the first configured one.
std::optional<QUuid> resolveServer(const Candidates& candidates);

} // namespace pelicarte::NewSessionTarget
