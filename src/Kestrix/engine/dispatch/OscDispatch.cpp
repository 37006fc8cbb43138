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
    case 6: // host's current document
        t.oscSetCurrentDocument(data);
        return;
    case 7: // host's current directory
        t.oscSetCurrentDirectory(data);
        return;
    case 8: // hyperlink open or close
        t.oscHyperlink(data);
        return;
    case 10: // default foreground, background and cursor colours: set or query
    case 11:
    case 12:
        t.oscSetColors(data, static_cast<int>(code - 10));
        return;
    case 52: // clipboard write or read
        t.oscClipboard(data);
        return;
    case 104: // reset palette entries
        t.oscResetColor(data);
        return;
    case 777: // desktop notification
        t.oscNotification(data);
        return;
    case 1337: // iTerm2 inline content
        t.osciTerm2(data);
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
