#pragma once

#include <cstddef>

namespace pelicarte {

// Every terminal channel's inbound stream keeps at most this many unread chunks, the newest.
struct TerminalInboundStreamPolicy {
    static constexpr std::size_t bufferCapChunks = 2048;
};

} // namespace pelicarte
