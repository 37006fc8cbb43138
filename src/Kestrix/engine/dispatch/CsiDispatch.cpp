// CSI sequences, by final byte; intermediates are told apart inside each case. Final bytes with no
// entry, and intermediates a case does not take, go to the CSI fallback.

#include "Kestrix/engine/EscapeSequenceParser.h"
#include "Kestrix/engine/Terminal.h"

#include <algorithm>
#include <string_view>

namespace kestrix {

namespace {

bool collectIs(std::span<const uint8_t> collect, std::string_view text) {
    return collect.size() == text.size() &&
           std::equal(collect.begin(), collect.end(), text.begin(),
                      [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
}

} // namespace

void EscapeSequenceParser::dispatchCsi(uint8_t code, std::span<const int64_t> pars,
                                       ByteSlice collect) {
    if (terminal == nullptr) {
        csiHandlerFallback(pars, collect, code);
        return;
    }
    Terminal& t = *terminal;
    switch (code) {
    case '@': // ICH
        t.cmdInsertChars(pars);
        return;
    case 'A': // CUU
        t.cmdCursorUp(pars);
        return;
    case 'B': // CUD
        t.cmdCursorDown(pars);
        return;
    case 'C': // CUF
        t.cursorForward(pars[0]);
        return;
    case 'D': // CUB
        t.cursorBackward(pars[0]);
        return;
    case 'E': // CNL
        t.cmdCursorNextLine(pars);
        return;
    case 'F': // CPL
        t.cmdCursorPrecedingLine(pars);
        return;
    case 'G': // CHA
        t.cmdCursorCharAbsolute(pars);
        return;
    case 'H': // CUP
        t.cmdCursorPosition(pars);
        return;
    case 'I': // CHT
        t.cmdCursorForwardTab(pars);
        return;
    case 'J': // ED
        t.cmdEraseInDisplay(pars);
        return;
    case 'K': // EL
        t.cmdEraseInLine(pars);
        return;
    case 'L': // IL
        t.cmdInsertLines(pars);
        return;
    case 'M': // DL
        t.cmdDeleteLines(pars);
        return;
    case 'P': // DCH
        t.cmdDeleteChars(pars);
        return;
    case 'S': // SU
        t.cmdScrollUp(pars);
        return;
    case 'T':
        if (collectIs(collect, ">")) { // XTRMTITLE: title modes off
            t.cmdTitleModes(pars, false);
            return;
        }
        break;
    case 'X': // ECH
        t.cmdEraseChars(pars);
        return;
    case 'Z': // CBT
        t.cmdCursorBackwardTab(pars);
        return;
    case '`': // HPA
        t.cmdCharPosAbsolute(pars);
        return;
    case 'a': // HPR
        t.cmdHPositionRelative(pars);
        return;
    case 'b': // REP
        t.cmdRepeatPrecedingCharacter(pars);
        return;
    case 'd': // VPA
        t.cmdLinePosAbsolute(pars);
        return;
    case 'e': // VPR
        t.cmdVPositionRelative(pars);
        return;
    case 'f': // HVP
        t.cmdHVPosition(pars);
        return;
    case 'g': // TBC
        t.cmdTabClear(pars);
        return;
    case 'm': // SGR
        if (collect.empty()) {
            t.cmdCharAttributes(pars);
            return;
        }
        break;
    case 'p':
        if (collectIs(collect, "\"")) { // DECSCL
            t.cmdSetConformanceLevel(pars, collect);
            return;
        }
        break;
    case 's':
        if (collectIs(collect, ">")) { // XTSHIFTESCAPE
            t.cmdSetMouseShiftCapture(pars);
            return;
        }
        if (collect.empty() && !t.marginMode) { // SCOSC
            t.cmdSaveCursor(collect);
            return;
        }
        if (!collect.empty()) {
            return;
        }
        break;
    case 't':
        if (collectIs(collect, ">")) { // XTSMTITLE: title modes on
            t.cmdTitleModes(pars, true);
            return;
        }
        break;
    case 'u':
        if (collect.empty()) { // SCORC
            t.cmdRestoreCursor(collect);
            return;
        }
        break;
    case 'y': // DECRQCRA
        t.cmdDECRQCRA(pars);
        return;
    case '~': // DECDC
        t.cmdDeleteColumns(pars);
        return;
    default:
        break;
    }
    csiHandlerFallback(pars, collect, code);
}

} // namespace kestrix
