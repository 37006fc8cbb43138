#pragma once

#include "PelicarteCore/channel/TerminalReplyMode.h"

#include <QMetaType>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace pelicarte {

// What the status sampling saw on one pane's screen, under the epoch it issued for the sample.
struct TerminalPaneSampleAuthority {
    QUuid serverId;
    QString sessionName;
    std::optional<QString> socketName; // none for the default socket
    TerminalReplyMode mode = TerminalReplyMode::unknown;
    std::uint64_t epoch = 0;

    bool operator==(const TerminalPaneSampleAuthority&) const = default;
};

} // namespace pelicarte

Q_DECLARE_METATYPE(pelicarte::TerminalPaneSampleAuthority)
