#include "Kestrix/engine/Terminal.h"

namespace kestrix {

// SM
void Terminal::cmdSetMode(Params pars, ByteSlice collect) {
    for (const int64_t mode : pars) {
        setMode(mode, collect);
    }
}

// RM
void Terminal::cmdResetMode(Params pars, ByteSlice collect) {
    for (const int64_t mode : pars) {
        resetMode(mode, collect);
    }
}

void Terminal::setMode(int64_t mode, ByteSlice collect) {
    const std::string text = std::to_string(mode) + " and " + decimalList(collect);
    if (collect.empty()) {
        switch (mode) {
        case 2: // KAM
            return;
        case 4: // IRM
            insertMode = true;
            return;
        case 20: // LNM
            lineFeedMode = true;
            return;
        default:
            log("Unhandled verbatim setMode with " + text);
            return;
        }
    }
    if (collect.size() == 1 && collect[0] == '?') {
        if (!setDecMode(mode, true)) {
            log("Unhandled DEC Private Mode Set (DECSET) with " + text);
        }
        return;
    }
    log("Unhandled setMode (SM) with " + text);
}

void Terminal::resetMode(int64_t mode, ByteSlice collect) {
    if (collect.empty()) {
        if (mode == 4) { // IRM
            insertMode = false;
        } else if (mode == 20) { // LNM
            lineFeedMode = false;
        }
        return;
    }
    if (collect.size() == 1 && collect[0] == '?' && !setDecMode(mode, false)) {
        log("Unhandled DEC Private Mode Reset (DECRST) with " + std::to_string(mode));
    }
}

// DECSET and DECRST; false for the modes that only earn a diagnostic.
bool Terminal::setDecMode(int64_t mode, bool on) {
    switch (mode) {
    case 1: // DECCKM
        applicationCursor = on;
        return true;
    case 2: // DECANM
        if (!on) {
            return false;
        }
        for (uint8_t slot = 0; slot < 4; ++slot) {
            setgCharset(slot, std::nullopt);
        }
        return true;
    case 3: // DECCOLM
        if (allow80To132) {
            switchColumns(on ? 132 : 80);
        }
        return true;
    case 4: // DECSCLM
        smoothScroll = on;
        return true;
    case 5: // DECSCNM: the view shows the whole screen reversed; the rendition stays.
        if (reverseVideo != on) {
            reverseVideo = on;
            updateFullScreen();
        }
        return true;
    case 6: // DECOM
        originMode = on;
        return true;
    case 7: // DECAWM
        wraparound = on;
        return true;
    case 9: // X10 mouse
        setMouseMode(on ? MouseMode::x10 : MouseMode::off);
        return true;
    case 12: // cursor blink
        cursorBlink = on;
        return true;
    case 25: // DECTCEM
        on ? showCursor() : hideCursor();
        return true;
    case 40: // allow 80/132
        allow80To132 = on;
        return true;
    case 41:
        return !on;
    case 45: // reverse wraparound
        if (!on || wraparound) {
            reverseWraparound = on;
        }
        return true;
    case 47:   // alternate screen
    case 1047: // alternate screen, cleared on leaving
    case 1049: // alternate screen with the cursor saved
        switchBuffer(mode, on);
        return true;
    case 63:
        return on;
    case 66: // DECNKM
        applicationKeypad = on;
        return true;
    case 69: // DECLRMM
        marginMode = on;
        return true;
    case 95:   // DECNCSM
    case 1034: // eight-bit input
        return true;
    case 1000: // normal tracking
        setMouseMode(on ? MouseMode::vt200 : MouseMode::off);
        return true;
    case 1002: // button-event tracking
        setMouseMode(on ? MouseMode::buttonEventTracking : MouseMode::off);
        return true;
    case 1003: // any-event tracking
        setMouseMode(on ? MouseMode::anyEvent : MouseMode::off);
        return true;
    case 1004: // focus events
        sendFocus = on;
        return true;
    case 1005: // UTF-8 mouse
    case 1006: // SGR mouse
    case 1015: // urxvt mouse
    case 1016: // SGR pixel mouse
        if (on) {
            mouseProtocol = mode == 1005   ? MouseProtocolEncoding::utf8
                            : mode == 1006 ? MouseProtocolEncoding::sgr
                            : mode == 1015 ? MouseProtocolEncoding::urxvt
                                           : MouseProtocolEncoding::sgrPixel;
        } else {
            mouseProtocol = MouseProtocolEncoding::x10;
            setMouseMode(MouseMode::off);
        }
        return true;
    case 1048: // save or restore the cursor
        on ? cmdSaveCursor({}) : cmdRestoreCursor({});
        return true;
    case 2004: // bracketed paste
        bracketedPasteMode = on;
        return true;
    case 2026: // synchronized output: BSU, ESU
        on ? beginSynchronizedOutput() : endSynchronizedOutput();
        return true;
    default:
        return false;
    }
}

void Terminal::switchBuffer(int64_t mode, bool on) {
    if (on) {
        if (mode == 1049) {
            cmdSaveCursor({});
        }
        activateAltBuffer(std::nullopt);
    } else {
        activateNormalBuffer(mode != 47);
        if (mode == 1049) {
            cmdRestoreCursor({});
        }
    }
    updateRange(0);
    updateRange(rows_ - 1);
    showCursor();
    if (TerminalDelegate* host = delegate()) {
        host->bufferActivated(*this);
    }
}

// DECCOLM: the new width on a cleared screen, with the margins reset and the cursor home; the
// modes, the rendition and the character sets stay. Going wide reports the size after the
// clear, going back to 80 before it.
void Terminal::switchColumns(int newCols) {
    resize(newCols, rows_);
    const bool reportFirst = newCols == 80;
    if (TerminalDelegate* host = reportFirst ? delegate() : nullptr) {
        host->sizeChanged(*this);
    }
    eraseScreen();
    buffer_->setScrollTop(0);
    buffer_->setScrollBottom(rows_ - 1);
    buffer_->setMarginLeft(0);
    buffer_->setMarginRight(cols_ - 1);
    setCursor(0, 0);
    if (TerminalDelegate* host = reportFirst ? nullptr : delegate()) {
        host->sizeChanged(*this);
    }
}

// DECSCUSR
void Terminal::cmdSetCursorStyle(Params pars) {
    static constexpr std::array<CursorStyle, 7> styles{
        CursorStyle::blinkBlock,     CursorStyle::blinkBlock,      CursorStyle::steadyBlock,
        CursorStyle::blinkUnderline, CursorStyle::steadyUnderline, CursorStyle::blinkBar,
        CursorStyle::steadyBar};
    if (pars[0] >= 0 && pars[0] < static_cast<int64_t>(styles.size())) {
        setCursorStyle(styles[static_cast<size_t>(pars[0])]);
    }
}

void Terminal::setCursorStyle(CursorStyle style) {
    if (style == options_.cursorStyle) {
        return;
    }
    if (TerminalDelegate* host = delegate()) {
        host->cursorStyleChanged(*this, style);
    }
    options_.cursorStyle = style;
}

// DECSTR: modes and drawing state back to their defaults; the screen stays.
void Terminal::softReset() {
    cursorHidden = false;
    originMode = false;
    insertMode = false;
    wraparound = true;
    reverseWraparound = false;
    applicationKeypad = false;
    applicationCursor = false;
    buffer_->setScrollTop(0);
    buffer_->setScrollBottom(rows_ - 1);
    curAttr = Attribute();
    buffer_->softReset();
    charset.reset();
    setgLevel(0);
    conformance = TerminalConformance::vt500;
    hyperLinkTracking.reset();
    lineFeedMode = options_.convertEol;
    resetAllColors();
    if (TerminalDelegate* host = delegate()) {
        host->showCursor(*this);
    }
}

void Terminal::resetAllColors() {
    palette_.resetAll();
    if (TerminalDelegate* host = delegate()) {
        host->colorChanged(*this, std::nullopt);
    }
}

} // namespace kestrix
