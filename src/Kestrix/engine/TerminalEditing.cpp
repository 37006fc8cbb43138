/*
 * Implements screen-editing commands that insert, delete and erase cells, lines and columns,
 * scroll the region up and repeat a character. Handlers read parameters through param or count,
 * limit repeat counts to what the row or scroll region can hold, change the active buffer and
 * report touched rows through updateRange. Rows are screen-relative until yBase is added to index
 * the line list, while updateRange takes the screen-relative number. With marginMode on, the line
 * commands copy cells between the margins instead of moving whole lines.
 */
#include "Kestrix/engine/Terminal.h"

namespace kestrix {

// MARK: - Screen editing

int64_t Terminal::param(Params pars, size_t index, int64_t fallback) {
    // The clamp bounds later sums such as cursor column plus count. The fallback applies only to
    // an absent parameter; an explicit 0 is returned as 0.
    return index < pars.size() ? std::clamp<int64_t>(pars[index], -countLimit, countLimit)
                               : fallback;
}

int64_t Terminal::count(Params pars) {
    // A missing, zero or negative count becomes 1.
    return std::max<int64_t>(param(pars, 0, 1), 1);
}

void Terminal::cmdInsertChars(Params pars) {
    Buffer& b = *buffer_;
    // At the pending-wrap position the cursor is past the row: nothing to shift.
    if (b.x() >= cols_ || (marginMode && (b.x() < b.marginLeft() || b.x() > b.marginRight()))) {
        return;
    }
    // Shifting by more than a full row changes nothing further, so 500 on an 80-column screen
    // becomes 80.
    const int n = clampInt(count(pars), 1, cols_);
    cursorLine().insertCells(b.x(), n, rightLimit(), eraseCell());
    updateRange(b.y());
}

void Terminal::cmdDeleteChars(Params pars) {
    Buffer& b = *buffer_;
    int n = clampInt(count(pars), 1, cols_);
    if (marginMode) {
        if (b.x() < b.marginLeft() || b.x() > b.marginRight()) {
            return;
        }
        // Counts the cells from the cursor through the right margin: cursor 10 and margin 19 allow
        // at most 10.
        n = std::min(n, b.marginRight() - b.x() + 1);
    }
    // At the pending-wrap position the cursor is one past the last column, so there is no cell to
    // delete.
    if (b.x() == b.cols()) {
        return;
    }
    cursorLine().deleteCells(b.x(), n, rightLimit(), eraseCell());
    updateRange(b.y());
}

void Terminal::cmdEraseChars(Params pars) {
    Buffer& b = *buffer_;
    BufferLine& line = cursorLine();
    // The end is exclusive and limited to the line's storage: at column 75 of an 80-cell line, a
    // count of 10 erases columns 75 to 79. Margins are not consulted.
    const int end = clampInt(b.x() + count(pars), 0, line.dataSize());
    if (b.x() < end) {
        line.replaceCells(b.x(), end, eraseCell());
    }
    updateRange(b.y());
}

void Terminal::cmdEraseInLine(Params pars) {
    Buffer& b = *buffer_;
    BufferLine& line = cursorLine();
    const int length = line.dataSize();
    // The cursor can stand past the last cell; limiting it here makes the erase to the right an
    // empty range.
    const int x = std::min(b.x(), length);
    switch (param(pars, 0, 0)) {
    case 0:
        line.replaceCells(x, std::min(cols_, length), eraseCell());
        break;
    case 1:
        // The cursor's own cell is included, so column 4 clears columns 0 to 4.
        line.replaceCells(0, std::min(b.x() + 1, length), eraseCell());
        break;
    case 2:
        line.replaceCells(0, std::min(cols_, length), eraseCell());
        break;
    default:
        break;
    }
    updateRange(b.y());
}

// Blanks one row, given relative to the screen, and detaches it from the row above. The
// full-screen erase passes clearImages as true; the partial erases in cmdEraseInDisplay pass
// false.
void Terminal::resetBufferLine(int y, bool clearImages) {
    Buffer& b = *buffer_;
    BufferLine& line = lineAt(b.yBase() + y);
    line.replaceCells(0, std::min(cols_, line.dataSize()), eraseCell());
    // Link lookup joins rows by this flag, so a blanked row must not keep it.
    line.isWrapped = false;
    line.renderMode = BufferLine::RenderLineMode::single;
    if (clearImages) {
        b.clearImagesFromLine(b.yBase() + y);
    }
    updateRange(y);
}

void Terminal::eraseScreen() {
    updateRange(rows_ - 1);
    for (int row = rows_ - 1; row >= 0; --row) {
        resetBufferLine(row, true);
    }
    // Covers the scrollback lines of both buffers as well as the visible rows. Testing
    // hasAnyImages on each pass lets the loop stop early once none remain.
    for (Buffer* each : {normalBuffer_.get(), altBuffer_.get()}) {
        for (int i = 0; each->hasAnyImages() && i < each->lines().count(); ++i) {
            each->clearImagesFromLine(i);
        }
    }
    // Kitty placements are also recorded outside the lines, in kittyGraphicsState, so they need a
    // pass of their own.
    clearAllKittyImages();
    updateRange(0);
}

void Terminal::cmdEraseInDisplay(Params pars) {
    Buffer& b = *buffer_;
    const int x = b.x();
    const int y = b.y();
    switch (param(pars, 0, 0)) {
    case 0: {
        updateRange(y);
        BufferLine& line = cursorLine();
        line.replaceCells(std::min(x, line.dataSize()), std::min(cols_, line.dataSize()),
                          eraseCell());
        // Erasing from column 0 removes the whole row, which then continues nothing. From a later
        // column the start of the row survives and stays joined to the row above.
        if (x == 0) {
            line.isWrapped = false;
        }
        for (int row = y + 1; row < rows_; ++row) {
            resetBufferLine(row, false);
        }
        updateRange(rows_ - 1);
        break;
    }
    case 1: {
        updateRange(y);
        BufferLine& line = cursorLine();
        line.replaceCells(0, std::min(x + 1, line.dataSize()), eraseCell());
        line.isWrapped = false;
        // Once the erase reaches the last column, the next row has lost the text it continued, so
        // its flag goes too. With 80 columns this applies from column 79 on.
        if (x + 1 >= cols_ && y < rows_ - 1) {
            lineAt(b.yBase() + y + 1).isWrapped = false;
        }
        for (int row = y - 1; row >= 0; --row) {
            resetBufferLine(row, false);
        }
        updateRange(0);
        break;
    }
    case 2:
        eraseScreen();
        break;
    // Drops the oldest lines until rows_ remain. With 1000 lines and 24 rows, 976 are trimmed, and
    // yBase and yDisp fall by the same amount but not below 0, because list indices have shifted.
    case 3: {
        CircularBufferLineList& lines = b.lines();
        const int excess = lines.count() - rows_;
        if (excess <= 0) {
            break;
        }
        lines.trimStart(excess);
        b.linesTop = 0;
        b.setYBase(std::max(0, b.yBase() - excess));
        b.setYDisp(std::max(0, b.yDisp() - excess));
        break;
    }
    default:
        break;
    }
}

// Removes the line at removeAt and inserts a blank one at insertAt, both as ring splices.
void Terminal::spliceLines(int removeAt, int insertAt, const CharData& fill) {
    Buffer& b = *buffer_;
    const auto mark = [this, &b](int index) { updateRange(index - b.yBase()); };
    // This must come before the first splice, after which removeAt no longer names the outgoing
    // line.
    const BufferLinePtr line = recycledLine(removeAt, fill);
    b.lines().splice(removeAt, 1, {}, mark);
    b.lines().splice(insertAt, 0, std::span(&line, 1), mark);
}

void Terminal::cmdInsertLines(Params pars) {
    Buffer& b = *buffer_;
    const int y = b.y();
    if (y < b.scrollTop() || y > b.scrollBottom()) {
        return;
    }
    // More lines than the region holds from the cursor down change nothing further.
    const int n = clampInt(count(pars), 1, b.scrollBottom() - y + 1);
    if (!marginMode) {
        for (int k = 0; k < n; ++k) {
            spliceLines(b.yBase() + b.scrollBottom(), b.yBase() + y, eraseCell());
        }
    } else if (b.x() >= b.marginLeft() && b.x() <= b.marginRight()) {
        for (int k = 0; k < n; ++k) {
            // Rows are copied from the bottom upward so that each is read before it is
            // overwritten.
            for (int r = b.scrollBottom() - 1; r >= y; --r) {
                copyMarginCells(b.yBase() + r, b.yBase() + r + 1);
            }
            blankMarginCells(b.yBase() + y, eraseCell());
        }
    }
    updateRange(y);
    updateRange(b.scrollBottom());
}

void Terminal::cmdDeleteLines(Params pars) {
    // This runs before the cursor is read, so the region and margin checks see the position it
    // leaves.
    restrictCursor(true);
    Buffer& b = *buffer_;
    const int y = b.y();
    if (y < b.scrollTop() || y > b.scrollBottom()) {
        updateRange(y);
        return;
    }
    const int n = clampInt(count(pars), 1, b.scrollBottom() - y + 1);
    if (!marginMode) {
        for (int k = 0; k < n; ++k) {
            spliceLines(b.yBase() + y, b.yBase() + b.scrollBottom(), eraseCell());
        }
    } else if (b.x() >= b.marginLeft() && b.x() <= b.marginRight()) {
        for (int k = 0; k < n; ++k) {
            // The order is the reverse of cmdInsertLines: each row takes its content from the one
            // below, so the walk goes downward.
            for (int r = y; r < b.scrollBottom(); ++r) {
                copyMarginCells(b.yBase() + r + 1, b.yBase() + r);
            }
            blankMarginCells(b.yBase() + b.scrollBottom(), eraseCell());
        }
    }
    updateRange(y);
    updateRange(b.scrollBottom());
}

void Terminal::cmdScrollUp(Params pars) {
    Buffer& b = *buffer_;
    // A count equal to the region's height already blanks it; rows 3 to 10 give a maximum of 8.
    // The cursor position plays no part.
    const int n = clampInt(count(pars), 1, b.scrollBottom() - b.scrollTop() + 1);
    for (int k = 0; k < n; ++k) {
        if (!marginMode) {
            spliceLines(b.yBase() + b.scrollTop(), b.yBase() + b.scrollBottom(), eraseCell());
            continue;
        }
        for (int r = b.scrollTop(); r < b.scrollBottom(); ++r) {
            copyMarginCells(b.yBase() + r + 1, b.yBase() + r);
        }
        blankMarginCells(b.yBase() + b.scrollBottom(), eraseCell());
    }
    updateRange(b.scrollTop());
    updateRange(b.scrollBottom());
}

// Repeats the graphic character printed last, wherever the cursor has moved since: the cell
// left of the cursor may have been erased or never printed.
void Terminal::cmdRepeatPrecedingCharacter(Params pars) {
    if (!lastGraphic_) {
        return;
    }
    Buffer& b = *buffer_;
    // Copies past the edge all overwrite the last column, so a row's worth is enough.
    const int n = clampInt(count(pars), 1, cols_ + 1);
    for (int k = 0; k < n; ++k) {
        b.insertCharacter(*lastGraphic_);
    }
    updateRange(b.y());
}

// Works on every row of the scroll region, not just the cursor's, and pulls the cells right of the
// deleted columns leftward within rightLimit.
void Terminal::cmdDeleteColumns(Params pars) {
    Buffer& b = *buffer_;
    const int x = b.x();
    if (b.y() < b.scrollTop() || b.y() > b.scrollBottom() || x == b.cols() ||
        (marginMode && (x < b.marginLeft() || x > b.marginRight()))) {
        return;
    }
    const int right = rightLimit();
    const int width = right + 1 - x;
    const int n = clampInt(count(pars), 1, std::max(width, 1));
    const CharData space = blankCell(' ', eraseAttribute());
    for (int row = b.scrollTop(); row <= b.scrollBottom(); ++row) {
        BufferLine& line = lineAt(b.yBase() + row);
        // With x 10, right 19 and n 3, the seven cells 13 to 19 move to column 10 and 17 to 19 are
        // blanked. When n reaches the width, nothing is left to move.
        if (n >= width) {
            line.replaceCells(x, right + 1, space);
        } else {
            line.copyFrom(line, x + n, x, width - n);
            line.replaceCells(right - n + 1, right + 1, space);
        }
        line.isWrapped = false;
        ++line.generation;
    }
    updateRange(b.scrollTop());
    updateRange(b.scrollBottom());
}

} // namespace kestrix
