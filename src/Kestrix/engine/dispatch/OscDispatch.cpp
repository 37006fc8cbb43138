// OSC strings by identifier. A handler the host registered for an identifier comes first and
// replaces the built-in entry.

#include "Kestrix/engine/EscapeSequenceParser.h"
#include "Kestrix/engine/Terminal.h"

namespace kestrix {

void EscapeSequenceParser::dispatchOsc(int64_t code, ByteSlice data) {
    if (const auto handler = oscHandlers.find(code); handler != oscHandlers.end()) {
        handler->second(data);
        return;
    }
    if (terminal == nullptr) {
        oscHandlerFallback(code, data);
        return;
    }
    Terminal& t = *terminal;
    switch (code) {
    case 0: // window title (and icon name in xterm; here the window title only)
    case 2: // window title
        t.oscSetTitle(data, false);
        return;
    case 1: // icon name
        t.oscSetTitle(data, true);
        return;
    case 4: // palette colour: set or query
        t.oscChangeOrQueryColorIndex(data);
        return;
    case 9: // progress report; other OSC 9 payloads go to the fallback
        if (t.oscProgressReport(data)) {
            return;
        }
        break;
    case 112: // reset cursor colour
        t.oscResetCursorColor();
        return;
    default:
        break;
    }
    oscHandlerFallback(code, data);
}

} // namespace kestrix
