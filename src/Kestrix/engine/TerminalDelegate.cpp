/*
 * Supplies default host behaviour: outbound events become plain byte sends, and colour requests
 * are applied to, or answered from, the terminal that raised them.
 */
#include "Kestrix/engine/TerminalDelegate.h"

#include "Kestrix/engine/Terminal.h"

namespace kestrix {

void TerminalDelegate::send(Terminal& source, const TerminalOutboundEvent& outbound) {
    for (const TerminalOutboundSegment& segment : outbound.segments) {
        // The explicit Bytes conversion selects the pure virtual overload, so the concrete host
        // receives the data.
        send(source, Bytes(segment.bytes));
    }
}

void TerminalDelegate::setForegroundColor(Terminal& source, const Color& color) {
    source.setForegroundColor(color);
}

void TerminalDelegate::setBackgroundColor(Terminal& source, const Color& color) {
    source.setBackgroundColor(color);
}

void TerminalDelegate::setCursorColor(Terminal& source, const std::optional<Color>& color) {
    source.setCursorColor(color);
}

std::pair<Color, Color> TerminalDelegate::getColors(Terminal& source) {
    return {source.foregroundColor(), source.backgroundColor()};
}

} // namespace kestrix
