// ESC sequences, by their intermediate bytes and final byte. Anything not listed, including every
// sequence with two or more intermediates, goes to the ESC fallback.

#include "Kestrix/engine/EscapeSequenceParser.h"
#include "Kestrix/engine/Terminal.h"

namespace kestrix {

namespace {

// Final bytes without intermediates; false when the byte has no entry.
bool dispatchPlainEsc(Terminal& t, uint8_t code) {
    switch (code) {
    case '6': // DECBI
        t.cmdBackIndex();
        return true;
    case '7': // DECSC
        t.cmdSaveCursor({});
        return true;
    case '8': // DECRC
        t.cmdRestoreCursor({});
        return true;
    case '9': // DECFI
        t.columnIndex(false);
        return true;
    case '=': // DECKPAM
        t.cmdSetApplicationKeypad(true);
        return true;
    case '>': // DECKPNM
        t.cmdSetApplicationKeypad(false);
        return true;
    case 'D': // IND
        t.cmdIndex();
        return true;
    case 'E': // NEL
        t.cmdNextLine();
        return true;
    case 'H': // HTS
        t.cmdTabSet();
        return true;
    case 'M': // RI
        t.reverseIndex();
        return true;
    case '\\': // ST
        return true;
    case 'c': // RIS
        t.cmdReset();
        return true;
    case 'n': // LS2
    case '}': // LS2R
        t.setgLevel(2);
        return true;
    case 'o': // LS3
    case '|': // LS3R
        t.setgLevel(3);
        return true;
    case '~': // LS1R
        t.setgLevel(1);
        return true;
    default:
        return false;
    }
}

bool dispatchIntermediateEsc(Terminal& t, uint8_t intermediate, uint8_t code) {
    if (intermediate == '#') {
        switch (code) {
        case '3': // DECDHL, top half
            t.setLineRenderMode(BufferLine::RenderLineMode::doubledTop);
            return true;
        case '4': // DECDHL, bottom half
            t.setLineRenderMode(BufferLine::RenderLineMode::doubledDown);
            return true;
        case '5': // DECSWL
            t.setLineRenderMode(BufferLine::RenderLineMode::single);
            return true;
        case '6': // DECDWL
            t.setLineRenderMode(BufferLine::RenderLineMode::doubleWidth);
            return true;
        case '8': // DECALN
            t.cmdScreenAlignmentPattern();
            return true;
        default:
            return false;
        }
    }
    if (intermediate == '%' && (code == '@' || code == 'G')) {
        // DOCS: back to the default set
        t.setgLevel(0);
        t.setgCharset(0, std::nullopt);
        return true;
    }
    if (intermediate == ' ' && (code == 'F' || code == 'G')) {
        // S7C1T, S8C1T
        t.cmdSetSend8bit(code == 'G');
        return true;
    }
    if (Terminal::designatedCharset(intermediate, code) != nullptr) {
        // SCS: designate G0 to G3
        t.selectCharset(intermediate, code);
        return true;
    }
    return false;
}

} // namespace

void EscapeSequenceParser::dispatchEsc(ByteSlice collect, uint8_t code) {
    if (terminal != nullptr) {
        if (collect.empty() && dispatchPlainEsc(*terminal, code)) {
            return;
        }
        if (collect.size() == 1 && dispatchIntermediateEsc(*terminal, collect[0], code)) {
            return;
        }
    }
    escHandlerFallback(collect, code);
}

} // namespace kestrix
