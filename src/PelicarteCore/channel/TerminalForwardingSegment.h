#pragma once

#include <QByteArray>

namespace pelicarte {

// Where a piece of a pane's outbound bytes came from.
enum class TerminalOutboundOrigin {
    userInput,
    emulatorGeneratedReply,
};

// One piece of outbound bytes, in the order the emulator emitted it.
struct TerminalForwardingSegment {
    TerminalOutboundOrigin origin = TerminalOutboundOrigin::userInput;
    QByteArray bytes;

    bool operator==(const TerminalForwardingSegment&) const = default;
};

} // namespace pelicarte
