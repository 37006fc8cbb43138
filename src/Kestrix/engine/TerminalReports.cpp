/*
 * Answers programs that ask about the terminal's status, attributes and modes, and handles the
 * kitty keyboard flags, the one piece of state changed here. The parameters choose the question
 * and the collected bytes its dialect; replies are built from the current state or from constants
 * and leave through sendResponse. Unknown status and attribute queries get silence, while a mode
 * request is answered even for an unknown mode. The handlers read pars[0] without a size test, so
 * callers must supply at least one value.
 */
#include "Kestrix/engine/Terminal.h"

namespace kestrix {

namespace {

// DECRQM status values.
constexpr int notRecognised = 0;
constexpr int set = 1;
constexpr int reset = 2;
// The mode is known but cannot be switched on, so a program that reads this need not try. Reset is
// reported for modes that are merely off.
constexpr int permanentlyReset = 4;

int flag(bool on) {
    return on ? set : reset;
}

} // namespace

// DSR
void Terminal::cmdDeviceStatus(Params pars, ByteSlice collect) {
    const Buffer& b = *buffer_;
    const std::string csi(csiIntroducer());
    if (collect.empty()) {
        if (pars[0] == 5) {
            sendResponse(csi + "0n");
        } else if (pars[0] == 6) { // CPR
            // In origin mode the position counts from the region's corner: y 6 with scrollTop 4 is
            // row 3. A cursor above or left of the region would give zero or less, hence the floor
            // of 1.
            const int row = std::max(b.y() + 1 - (originMode ? b.scrollTop() : 0), 1);
            const int col = std::max(b.x() + 1 - (originMode ? b.marginLeft() : 0), 1);
            sendResponse(csi + std::to_string(row) + ";" + std::to_string(col) + "R");
        }
        return;
    }
    if (collect.size() != 1 || collect[0] != '?') {
        return;
    }
    switch (pars[0]) {
    case 6: { // DECXCPR
        const int row = b.y() + 1 - (originMode ? b.scrollTop() : 0);
        // Unlike the plain report, this one subtracts the left margin only while margin mode is on
        // as well. The final 1 in the reply is the page.
        const int col = std::max(b.x() + 1 - (originMode && marginMode ? b.marginLeft() : 0), 1);
        sendResponse(csi + "?" + std::to_string(row) + ";" + std::to_string(col) + ";1R");
        return;
    }
    // From here on no answer depends on the terminal's state; most are constants, and the checksum
    // report varies only by the id it echoes.
    case 15: // printer
        sendResponse(csi + "?10n");
        return;
    case 25: // user-defined keys
        sendResponse(csi + "?21n");
        return;
    case 26: // keyboard
        sendResponse(csi + "?27;1;0;0n");
        return;
    case 55: // locator
        sendResponse(csi + "?53n");
        return;
    case 56: // locator type
        sendResponse(csi + "?57;1n");
        return;
    case 62: // DECMSR: macro space
        sendResponse(csi + "0*{");
        return;
    case 63: // DECCKSR: memory checksum
        // The id comes from the second parameter, or is 0 without one, so that the program can
        // match reply to request; the checksum itself is fixed at 0000.
        sendResponse(std::string(dcsIntroducer()) + std::to_string(pars.size() >= 2 ? pars[1] : 0) +
                     "!~0000" + std::string(stringTerminator()));
        return;
    case 75: // data integrity
        sendResponse(csi + "?70n");
        return;
    case 85: // multiple-session configuration
        sendResponse(csi + "?83n");
        return;
    default:
        return;
    }
}

// DA
void Terminal::cmdSendDeviceAttributes(Params pars, ByteSlice collect) {
    // A parameter of 1 or more is logged and gets no reply, whatever was collected with it.
    if (pars[0] >= 1) {
        log("SendDeviceAttributes got " + decimalList(pars) + " and " +
            std::string(collect.begin(), collect.end()));
        return;
    }
    const std::string csi(csiIntroducer());
    // The secondary answer is the same for every terminal name, so it is settled before the name
    // is looked at.
    if (collect.size() == 1 && collect[0] == '>') { // secondary DA
        sendResponse(csi + ">65;20;1c");
        return;
    }
    if (!collect.empty()) {
        return;
    }
    const std::string& name = options_.termName;
    // Prefixes are compared, so a name such as xterm-256color matches too. A name that fits none
    // of the branches gets no reply.
    if (name.starts_with("xterm")) {
        // The two lists differ only in the 4, which announces sixel graphics.
        sendResponse(csi + (options_.enableSixelReported ? "?65;4;1;2;6;21;22;17;28c"
                                                         : "?65;1;2;6;21;22;17;28c"));
    } else if (name.starts_with("screen") || name.starts_with("rxvt-unicode")) {
        sendResponse(csi + "?1;2c");
    } else if (name.starts_with("linux")) {
        sendResponse(csi + "?6c");
    }
}

// DECRQM
void Terminal::cmdRequestMode(Params pars, bool decMode) {
    const int64_t mode = pars[0];
    // The mode number and the question mark are echoed: DEC mode 7 with wraparound on is answered
    // with ?7;1$y after the introducer.
    sendResponse(std::string(csiIntroducer()) + (decMode ? "?" : "") + std::to_string(mode) + ";" +
                 std::to_string(modeStatus(mode, decMode)) + "$y");
}

// ANSI and DEC modes number separately, so decMode has to be settled first: 4 is insert mode in
// one set and smooth scrolling in the other.
int Terminal::modeStatus(int64_t mode, bool decMode) const {
    if (!decMode) {
        switch (mode) {
        case 1:
            return permanentlyReset;
        case 2:
        case 3:
            return reset;
        case 4:
            return flag(insertMode);
        case 12:
            return set;
        case 20:
            return flag(lineFeedMode);
        default:
            // What remains is 5, 7, 10, 11 and 13 to 19, since 12 has already returned; a number
            // such as 21 is not recognised.
            return (mode >= 5 && mode <= 19 && mode != 6 && mode != 8 && mode != 9)
                       ? permanentlyReset
                       : notRecognised;
        }
    }
    switch (mode) {
    case 1:
        return flag(applicationCursor);
    case 2:
    case 8:
    case 18:
    case 19:
    case 95:
        return set;
    case 3:
        // Derived from the present width, not from a stored flag: a buffer that is 132 columns
        // wide for whatever reason reports set.
        return flag(buffer_->cols() == 132);
    case 4:
        return flag(smoothScroll);
    case 5:
        return flag(reverseVideo);
    case 6:
        return flag(originMode);
    case 7:
        return flag(wraparound);
    case 9:
        // Modes 9, 1000, 1002 and 1003 read the same field, so at most one of them reports set.
        return flag(mouseMode_ == MouseMode::x10);
    case 10:
    case 42:
    case 44:
    case 46:
    case 67:
    case 80:
    case 1034:
        return permanentlyReset;
    case 12:
        return flag(cursorBlink);
    case 13:
    case 14:
    case 30:
    case 41:
    case 1001:
        return reset;
    case 25:
        // The mode means a visible cursor while the field stores a hidden one, hence the negation.
        return flag(!cursorHidden);
    case 40:
        return flag(allow80To132);
    case 45:
        return flag(reverseWraparound);
    case 47:
        return flag(isCurrentBufferAlternate());
    case 66:
        return flag(applicationKeypad);
    case 69:
        return flag(marginMode);
    case 1000:
        return flag(mouseMode_ == MouseMode::vt200);
    case 1002:
        return flag(mouseMode_ == MouseMode::buttonEventTracking);
    case 1003:
        return flag(mouseMode_ == MouseMode::anyEvent);
    case 1004:
        return flag(sendFocus);
    case 1005:
        // The four encodings 1005, 1006, 1015 and 1016 share one field too and exclude each other.
        return flag(mouseProtocol == MouseProtocolEncoding::utf8);
    case 1006:
        return flag(mouseProtocol == MouseProtocolEncoding::sgr);
    case 1015:
        return flag(mouseProtocol == MouseProtocolEncoding::urxvt);
    case 1016:
        return flag(mouseProtocol == MouseProtocolEncoding::sgrPixel);
    case 2004:
        return flag(bracketedPasteMode);
    case 2026:
        return flag(synchronizedOutputActive);
    default:
        return notRecognised;
    }
}

// Kitty keyboard flags: CSI > u push, CSI < u pop, CSI = u set, CSI ? u query.
bool Terminal::handleKittyKeyboardProtocol(Params pars, ByteSlice collect) {
    // False tells the caller that the sequence was not handled here; the flags and the stack are
    // then unchanged.
    if (collect.size() != 1) {
        return false;
    }
    KeyboardModeState& state = keyboardMode();
    // Only the five low bits are flags: 33 becomes 1. Pop does not use this value, as its
    // parameter is a count.
    const int value = static_cast<int>(pars[0] & 31);
    switch (collect[0]) {
    case '>':
        // A full stack gives up its oldest entry, so a push still succeeds and the depth stays
        // bounded.
        if (state.stack.size() >= maxKeyboardFlagStackDepth) {
            state.stack.erase(state.stack.begin());
        }
        // The flags in force before the push are saved, which is what a later pop brings back.
        state.stack.push_back(state.flags);
        state.flags = value;
        return true;
    case '<': {
        const auto n = static_cast<size_t>(std::max<int64_t>(pars[0], 1));
        if (state.stack.size() >= n) {
            // With a stack of 0, 1, 5 and n 2, the flags become 1 and only the 0 stays. The entry
            // must be read before the resize drops it.
            state.flags = state.stack[state.stack.size() - n];
            state.stack.resize(state.stack.size() - n);
        } else {
            // Popping more than was pushed is no error: it empties the stack and turns all flags
            // off.
            state.stack.clear();
            state.flags = 0;
        }
        return true;
    }
    case '=': {
        // Without a second parameter the flags are replaced. Mode 2 adds bits and mode 3 removes
        // them, so value 1 turns 5 into 4; another mode changes nothing but still counts as
        // handled.
        const int64_t mode = pars.size() >= 2 ? pars[1] : 1;
        if (mode == 1) {
            state.flags = value;
        } else if (mode == 2) {
            state.flags |= value;
        } else if (mode == 3) {
            state.flags &= ~value;
        }
        return true;
    }
    case '?':
        sendResponse(std::string(csiIntroducer()) + "?" + std::to_string(state.flags) + "u");
        return true;
    default:
        return false;
    }
}

} // namespace kestrix
