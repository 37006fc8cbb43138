#pragma once

#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace pelicarte {

// Which attach of a pane a channel belongs to.
struct TerminalChannelIdentity {
    QUuid serverId;
    QString sessionName;
    std::optional<QString> socketName;
    QUuid channelId; // fresh for every attach attempt
    std::uint64_t generation = 0;

    bool operator==(const TerminalChannelIdentity&) const = default;
};

} // namespace pelicarte
