/*
 * Moves the text cursor in response to control characters and escape-sequence commands, and
 * switches the terminal modes that go with them. Handlers read their numeric parameters, compute a
 * target, clamp it and store it in the buffer that buffer_ points to. Columns normally run from 0
 * to cols_ - 1, but x may also equal cols_, which means a wrap is pending after the last column
 * was written. Origin mode and margin mode change the zero point and the limits in many of the
 * moves, so both are tested again and again.
 */
#include "Kestrix/engine/Terminal.h"

namespace kestrix {

// MARK: - Control characters and cursor moves

void Terminal::cmdLineFeedBasic() {
    Buffer& b = *buffer_;
    const int x = b.x();
    // Scrolling happens only on the bottom row of the scroll region, and with margins on only if
    // the cursor is between them. Otherwise the cursor stays put on that row. Below the region it
    // still steps down, stopping at the last screen row without scrolling.
    if (b.y() == b.scrollBottom()) {
        if (!marginMode || (x >= b.marginLeft() && x <= b.marginRight())) {
            scroll(false);
        }
    } else if (b.y() < rows_ - 1) {
        b.setY(b.y() + 1);
    }
    leaveWrapPending();
    emitLineFeed();
    if (lineFeedMode) {
        b.setX(originMode && marginMode ? b.marginLeft() : 0);
    }
}

void Terminal::cmdCarriageReturn() {
    Buffer& b = *buffer_;
    // A cursor already left of the left margin goes to column 0, not rightward to the margin.
    b.setX(marginMode && b.x() >= b.marginLeft() ? b.marginLeft() : 0);
}

void Terminal::cmdBackspace() {
    Buffer& b = *buffer_;
    // Without reverse wraparound a pending wrap is dropped first: in 80 columns, x 80 becomes 79
    // and the backspace ends at 78. With it, x stays 80 and the backspace ends at 79.
    restrictCursor(!reverseWraparound);
    const int left = marginMode ? b.marginLeft() : 0;
    const int right = marginMode ? b.marginRight() : b.cols() - 1;
    const int x = b.x();
    if (x > left) {
        b.setX(x - 1);
        return;
    }
    if (x < left) {
        if (x > 0) {
            b.setX(x - 1);
        }
        return;
    }
    if (!reverseWraparound) {
        return;
    }
    const int y = b.y();
    // From here on the cursor is exactly at the left limit and wraps back to the right end of the
    // row above. With the region on rows 2 to 10, row 5 goes to row 4.
    if (y > b.scrollTop() && y <= b.scrollBottom()) {
        BufferLine& line = cursorLine();
        // The row no longer continues the one above once the cursor has backed out of it, so its
        // wrap flag is cleared.
        if (!marginMode && line.isWrapped) {
            line.isWrapped = false;
            ++line.generation;
        }
        b.setY(y - 1);
        b.setX(right);
    } else if (y == b.scrollTop()) {
        // The top row of the region wraps round to its bottom row, so the cursor does not leave
        // the region.
        b.setY(b.scrollBottom());
        b.setX(right);
    } else if (y > 0) {
        b.setY(y - 1);
        b.setX(right);
    }
}

void Terminal::cmdHorizontalTab() {
    forwardTab();
}

// At the pending-wrap position the wrap stays pending: the next character starts a new row.
// A double-width row ends at its last shown column, whatever stops lie beyond.
void Terminal::forwardTab() {
    if (wrapPending()) {
        return;
    }
    const int next = buffer_->nextTabStop(marginMode, -1);
    // A negative result means there is no stop to go to, and the cursor stays.
    if (next >= 0) {
        buffer_->setX(std::min(next, lastColumn()));
    }
}

void Terminal::cmdNextLine() {
    Buffer& b = *buffer_;
    b.setX(originMode && marginMode ? b.marginLeft() : 0);
    cmdIndex();
}

void Terminal::cmdTabSet() {
    buffer_->tabSet(buffer_->x());
}

// With limitCols false, x may remain at cols_, which keeps a pending wrap alive. In origin mode
// the row is held inside the scroll region.
void Terminal::restrictCursor(bool limitCols) {
    Buffer& b = *buffer_;
    b.setX(std::clamp(b.x(), 0, limitCols ? cols_ - 1 : cols_));
    if (originMode) {
        // std::clamp needs its low bound not to exceed its high bound, hence the std::max.
        b.setY(std::clamp(b.y(), b.scrollTop(), std::max(b.scrollTop(), b.scrollBottom())));
    } else {
        b.setY(std::clamp(b.y(), 0, rows_ - 1));
    }
    updateRange(b.y());
}

void Terminal::setCursor(int col, int row) {
    Buffer& b = *buffer_;
    // Called before and after the move, so that both the old and the new cursor position are
    // covered.
    updateCursorCells();
    int x = col;
    int y = row;
    int top = 0;
    int bottom = rows_ - 1;
    if (originMode) {
        x += marginMode ? b.marginLeft() : 0;
        y += b.scrollTop();
        top = b.scrollTop();
        bottom = std::max(top, b.scrollBottom());
    }
    // Negative positions leave the cursor where it was, as the buffer's setters do.
    b.setY(std::clamp(y < 0 ? b.y() : y, top, bottom));
    b.setX(std::clamp(x < 0 ? b.x() : x, 0, lastColumn()));
    updateCursorCells();
}

void Terminal::cursorForward(int64_t n) {
    Buffer& b = *buffer_;
    int right = marginMode ? b.marginRight() : cols_ - 1;
    // A cursor beyond the right margin is not held by it. With the margin at 39 in 80 columns, a
    // large count from x 10 stops at 39, but from x 50 at 79.
    if (b.x() > right) {
        right = b.cols() - 1;
    }
    right = std::min(right, lastColumn());
    // The count is limited before the addition, so a huge parameter cannot overflow it, and zero
    // or less moves one column.
    b.setX(clampInt(b.x() + std::clamp<int64_t>(n, 1, countLimit), 0, right));
}

void Terminal::cursorBackward(int64_t n) {
    Buffer& b = *buffer_;
    int left = marginMode ? b.marginLeft() : 0;
    if (b.x() < left) {
        left = 0;
    }
    // The upper bound is cols_, but since at least one column is subtracted, a pending wrap at 80
    // ends at 79 for a count of 1.
    b.setX(clampInt(b.x() - std::clamp<int64_t>(n, 1, countLimit), left, cols_));
}

void Terminal::cmdBackIndex() {
    Buffer& b = *buffer_;
    if (b.x() != b.marginLeft()) {
        cursorBackward(1);
    } else {
        // At the left margin the cursor stays and the columns are scrolled instead.
        columnScroll(true, b.x());
    }
}

// MARK: - Cursor, tab and character-set commands

void Terminal::cmdCursorUp(Params pars) {
    Buffer& b = *buffer_;
    // The region's top stops the cursor only if it starts at or below it; from above the region it
    // can reach row 0.
    const int limit = b.y() >= b.scrollTop() ? b.scrollTop() : 0;
    b.setY(clampInt(b.y() - count(pars), limit, rows_ - 1));
    // Like CUD, leaves the pending-wrap position for the last column.
    leaveWrapPending();
}

void Terminal::cmdCursorDown(Params pars) {
    Buffer& b = *buffer_;
    // Mirror of the upward case: a cursor that starts below the region may go on to the last row.
    const int limit = b.y() <= b.scrollBottom() ? b.scrollBottom() : b.rows() - 1;
    b.setY(clampInt(b.y() + count(pars), 0, limit));
    leaveWrapPending();
}

void Terminal::cmdCursorNextLine(Params pars) {
    cmdCursorDown(pars);
    buffer_->setX(buffer_->marginLeft());
}

void Terminal::cmdCursorPrecedingLine(Params pars) {
    cmdCursorUp(pars);
    buffer_->setX(buffer_->marginLeft());
}

void Terminal::cmdCursorCharAbsolute(Params pars) {
    Buffer& b = *buffer_;
    const int base = originMode && marginMode ? b.marginLeft() : 0;
    b.setX(clampInt(base + count(pars) - 1, 0, lastColumn()));
}

void Terminal::cmdCursorPosition(Params pars) {
    cmdCursorPosition(param(pars, 0, 0), param(pars, 1, 0));
}

void Terminal::cmdCharPosAbsolute(Params pars) {
    // Counts from column 0 whatever the margins, unlike cmdCursorCharAbsolute, which adds the left
    // margin in origin mode.
    buffer_->setX(clampInt(count(pars) - 1, 0, lastColumn()));
}

void Terminal::cmdHPositionRelative(Params pars) {
    buffer_->setX(clampInt(buffer_->x() + count(pars), 0, lastColumn()));
}

void Terminal::cmdLinePosAbsolute(Params pars) {
    buffer_->setY(clampInt(count(pars) - 1, 0, rows_ - 1));
}

void Terminal::cmdVPositionRelative(Params pars) {
    Buffer& b = *buffer_;
    b.setY(clampInt(b.y() + count(pars), 0, rows_ - 1));
    // A pending wrap must not follow the cursor to another row, so x returns to the last column.
    if (b.x() >= cols_) {
        b.setX(b.x() - 1);
    }
}

void Terminal::cmdHVPosition(Params pars) {
    Buffer& b = *buffer_;
    // Parameters are 1-based and 0 counts as 1. In origin mode with the region starting at row 2,
    // parameter 5 gives 4 + 2 = row 6. The clamp is to the screen, not to the region.
    const int64_t row = std::max<int64_t>(param(pars, 0, 1), 1) - 1;
    const int64_t col = pars.size() >= 2 ? std::max<int64_t>(param(pars, 1, 1), 1) - 1 : 0;
    b.setY(clampInt(row + (originMode ? b.scrollTop() : 0), 0, rows_ - 1));
    b.setX(clampInt(col + (originMode && marginMode ? b.marginLeft() : 0), 0, lastColumn()));
}

void Terminal::cmdTabClear(Params pars) {
    Buffer& b = *buffer_;
    const int64_t mode = param(pars, 0, 0);
    if (mode == 0) {
        b.tabClear(b.x());
    } else if (mode == 3) {
        // Stops are set to false rather than removed, so the vector keeps one size.
        std::fill(b.tabStops.begin(), b.tabStops.end(), false);
    }
}

void Terminal::cmdCursorForwardTab(Params pars) {
    const int64_t first = param(pars, 0, 0);
    // No more than cols_ - 1 forward steps can be needed to cross a row, so the cap bounds the
    // loop for huge parameters.
    const int n = first >= 2 ? clampInt(first, 1, cols_ - 1) : std::min(1, cols_ - 1);
    for (int k = 0; k < n; ++k) {
        forwardTab();
    }
}

void Terminal::cmdCursorBackwardTab(Params pars) {
    Buffer& b = *buffer_;
    if (cols_ < b.x()) {
        return;
    }
    const int64_t first = param(pars, 0, 0);
    const int n = first >= 2 ? clampInt(first, 1, b.cols()) : std::min(1, b.cols());
    for (int k = 0; k < n; ++k) {
        const int previous = b.previousTabStop(-1);
        if (previous >= 0) {
            b.setX(previous);
        }
    }
}

// Stores the state in the active buffer, so each buffer holds its own saved cursor. Collected
// bytes mark a different sequence, which is ignored here.
void Terminal::cmdSaveCursor(ByteSlice collect) {
    if (!collect.empty()) {
        return;
    }
    Buffer& b = *buffer_;
    b.savedX = b.x();
    b.savedY = b.y();
    b.savedAttr = curAttr;
    b.savedCharset = charset;
    b.savedOriginMode = originMode;
    b.savedMarginMode = marginMode;
    b.savedWraparound = wraparound;
    b.savedReverseWraparound = reverseWraparound;
}

void Terminal::cmdRestoreCursor(ByteSlice collect) {
    if (!collect.empty()) {
        return;
    }
    Buffer& b = *buffer_;
    // The saved position is clamped to the present size, as the screen may have shrunk since. A
    // saved pending wrap, x equal to cols_, comes back as the last column.
    b.setX(std::clamp(b.savedX, 0, cols_ - 1));
    b.setY(std::clamp(b.savedY, 0, rows_ - 1));
    curAttr = b.savedAttr;
    charset = b.savedCharset;
    originMode = b.savedOriginMode;
    marginMode = b.savedMarginMode;
    wraparound = b.savedWraparound;
    reverseWraparound = b.savedReverseWraparound;
}

void Terminal::cmdSetConformanceLevel(Params pars, ByteSlice) {
    if (pars.empty()) {
        return;
    }
    switch (pars[0]) {
    case 61:
        conformance = TerminalConformance::vt100;
        // This level always means 7-bit replies, so it returns before the second parameter is
        // looked at.
        send8bit = false;
        return;
    case 62:
        conformance = TerminalConformance::vt200;
        break;
    case 63:
        conformance = TerminalConformance::vt300;
        break;
    case 64:
        conformance = TerminalConformance::vt400;
        break;
    default:
        conformance = TerminalConformance::vt500;
        break;
    }
    // A second parameter of 0 or 2 selects 8-bit replies and any other value 7-bit; if it is
    // absent, the setting is kept.
    if (pars.size() >= 2) {
        send8bit = pars[1] == 0 || pars[1] == 2;
    }
}

void Terminal::cmdSetApplicationKeypad(bool on) {
    applicationKeypad = on;
}

void Terminal::cmdSetSend8bit(bool on) {
    send8bit = on;
}

void Terminal::cmdSetMouseShiftCapture(Params pars) {
    if (pars[0] == 1 || pars[0] == 0) {
        mouseShiftCapture = pars[0] == 1;
    }
}

void Terminal::cmdTitleModes(Params pars, bool on) {
    // One sequence may list several modes, all given the same on value. Unknown numbers are
    // skipped, and an empty list changes nothing.
    for (const int64_t value : pars) {
        switch (value) {
        case 0:
            xtermTitleSetHex = on;
            break;
        case 1:
            xtermTitleQueryHex = on;
            break;
        case 2:
            xtermTitleSetUtf = on;
            break;
        case 3:
            xtermTitleQueryUtf = on;
            break;
        default:
            break;
        }
    }
}

} // namespace kestrix
