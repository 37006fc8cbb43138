// CSI sequences, by final byte; intermediates are told apart inside each case. Final bytes with no
// entry, and intermediates a case does not take, go to the CSI fallback.

#include "Kestrix/engine/EscapeSequenceParser.h"
#include "Kestrix/engine/Terminal.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace kestrix {

namespace {

bool collectIs(std::span<const uint8_t> collect, std::string_view text) {
    return collect.size() == text.size() &&
           std::equal(collect.begin(), collect.end(), text.begin(),
                      [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
}

// The cases that build diagnostics, and the fallback, stay out of line: the switch then needs no
// stack frame and every case is a plain tail call, which the cursor and SGR sequences notice.

// Requests ending in "p".
[[gnu::noinline]] void dispatchCsiP(Terminal& t, std::span<const int64_t> pars,
                                    std::span<const uint8_t> collect) {
    if (collectIs(collect, "!")) { // DECSTR
        t.cmdSoftReset();
    } else if (collectIs(collect, "\"")) { // DECSCL
        t.cmdSetConformanceLevel(pars, collect);
    } else if (collectIs(collect, "?$")) { // DECRQM, private modes
        t.cmdRequestMode(pars, true);
    } else if (collectIs(collect, "$")) { // DECRQM, ANSI modes
        t.cmdRequestMode(pars, false);
    } else {
        std::string bytes;
        for (const uint8_t b : collect) {
            bytes += std::to_string(b);
        }
        t.log("Unhandled CSI " + bytes + " with pars=" + Terminal::decimalList(pars));
    }
}

// Window operations and title modes, ending in "t".
[[gnu::noinline]] void dispatchCsiT(Terminal& t, std::span<const int64_t> pars,
                                    std::span<const uint8_t> collect) {
    if (collect.empty()) { // XTWINOPS
        t.cmdWindowOptions(pars);
    } else if (collectIs(collect, ">")) { // XTSMTITLE: title modes on
        t.cmdTitleModes(pars, true);
    } else {
        t.log("Unhandled csiT " + Terminal::decimalList(collect));
    }
}

// Kitty keyboard flags first; what they do not take restores the cursor (SCORC).
[[gnu::noinline]] void dispatchCsiU(Terminal& t, std::span<const int64_t> pars,
                                    std::span<const uint8_t> collect) {
    if (!t.handleKittyKeyboardProtocol(pars, collect) && collect.empty()) {
        t.cmdRestoreCursor(collect);
    }
}

[[gnu::noinline]] void dispatchCsiX(Terminal& t, std::span<const int64_t> pars,
                                    std::span<const uint8_t> collect) {
    if (collectIs(collect, "$")) { // DECFRA
        t.cmdFillRectangularArea(pars);
    } else {
        t.log("Not implemented CSI x with collect: collect=" + Terminal::decimalList(collect) +
              " and pars=" + Terminal::decimalList(pars));
    }
}

[[gnu::noinline]] void dispatchCsiOpenBrace(Terminal& t, std::span<const int64_t> pars,
                                            std::span<const uint8_t> collect) {
    if (collectIs(collect, "$")) { // DECSERA
        t.cmdSelectiveEraseRectangularArea(pars);
    } else {
        t.log("CSI # { not implemented - XTPUSHSGR with " + Terminal::decimalList(pars));
    }
}

[[gnu::noinline]] void dispatchCsiCloseBrace(Terminal& t, std::span<const int64_t> pars,
                                             std::span<const uint8_t> collect) {
    if (collectIs(collect, "'")) { // DECIC
        t.cmdInsertColumns(pars);
    } else {
        t.log("CSI # } not implemented- XTPOPSGR with " + Terminal::decimalList(pars));
    }
}

[[gnu::noinline]] void callFallback(const EscapeSequenceParser& parser, uint8_t code,
                                    std::span<const int64_t> pars,
                                    std::span<const uint8_t> collect) {
    parser.csiHandlerFallback(pars, collect, code);
}

} // namespace

void EscapeSequenceParser::dispatchCsi(uint8_t code, std::span<const int64_t> pars,
                                       ByteSlice collect) {
    if (terminal == nullptr) {
        callFallback(*this, code, pars, collect);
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
        if (collect.empty()) { // SD
            t.cmdScrollDown(pars);
        } else if (collectIs(collect, ">")) { // XTRMTITLE: title modes off
            t.cmdTitleModes(pars, false);
        }
        return;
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
    case 'c': // DA, DA2
        t.cmdSendDeviceAttributes(pars, collect);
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
    case 'h': // SM, DECSET
        t.cmdSetMode(pars, collect);
        return;
    case 'l': // RM, DECRST
        t.cmdResetMode(pars, collect);
        return;
    case 'm': // SGR; with intermediates (such as XTMODKEYS) nothing
        if (collect.empty()) {
            t.cmdCharAttributes(pars);
        }
        return;
    case 'n': // DSR, DECXCPR
        t.cmdDeviceStatus(pars, collect);
        return;
    case 'p':
        dispatchCsiP(t, pars, collect);
        return;
    case 'q':
        if (collectIs(collect, " ")) { // DECSCUSR
            t.cmdSetCursorStyle(pars);
        }
        return;
    case 'r':
        if (collect.empty()) { // DECSTBM
            t.cmdSetScrollRegion(pars);
        }
        return;
    case 's':
        if (collectIs(collect, ">")) { // XTSHIFTESCAPE
            t.cmdSetMouseShiftCapture(pars);
            return;
        }
        if (collect.empty() && t.marginMode) { // DECSLRM
            t.cmdSetMargins(pars);
        } else if (collect.empty()) { // SCOSC
            t.cmdSaveCursor(collect);
        }
        return;
    case 't':
        dispatchCsiT(t, pars, collect);
        return;
    case 'u':
        dispatchCsiU(t, pars, collect);
        return;
    case 'v':
        if (collectIs(collect, "$")) { // DECCRA
            t.cmdCopyRectangularArea(pars);
        }
        return;
    case 'x':
        dispatchCsiX(t, pars, collect);
        return;
    case 'y':
        // Only the checksum request answers; any other final y (a self-test) sends nothing.
        if (collectIs(collect, "*")) { // DECRQCRA
            t.cmdDECRQCRA(pars);
        }
        return;
    case 'z':
        if (collectIs(collect, "$")) { // DECERA
            t.cmdEraseRectangularArea(pars);
        } else if (collectIs(collect, "'")) { // DECELR
            t.log("TODO: Enable Locator Reporting (DECELR)");
        }
        return;
    case '{':
        dispatchCsiOpenBrace(t, pars, collect);
        return;
    case '}':
        dispatchCsiCloseBrace(t, pars, collect);
        return;
    case '~': // DECDC
        t.cmdDeleteColumns(pars);
        return;
    default:
        break;
    }
    callFallback(*this, code, pars, collect);
}

} // namespace kestrix
