/*
 * Moves text through the active buffer when the cursor runs past an edge of the scroll region or a
 * program asks for a scroll, and sets the region and margins that bound those moves. Region rows
 * are screen rows; adding yBase turns them into indexes of the line list. Full-width scrolls move
 * or insert whole line objects, while margins narrower than the screen force cell copies between
 * lines that stay in place. A full-width scroll from row 0 keeps the departing line in the list
 * while there is room, and a region starting lower discards its top line.
 */
#include "Kestrix/engine/Terminal.h"

namespace kestrix {

// MARK: - Scrolling

namespace {

const char* boolText(bool value) {
    return value ? "true" : "false";
}

} // namespace

// Only the background of the current attribute survives, so erased cells show the active colour
// but carry no foreground or text style from it.
Attribute Terminal::eraseAttribute() const {
    Attribute attribute;
    attribute.bg = curAttr.bg;
    return attribute;
}

CharData Terminal::blankCell(int32_t value, const Attribute& attribute) {
    CharData cell;
    cell.setValue(value, 1);
    cell.attribute = attribute;
    return cell;
}

CharData Terminal::eraseCell() const {
    return blankCell(0, eraseAttribute());
}

// blankLine_ is a template that scroll() copies or inserts from, so it is rebuilt only when the
// width or the style table no longer matches the active buffer, for example after a resize or a
// switch of buffers.
void Terminal::prepareBlankLine() {
    const Attribute attribute = eraseAttribute();
    if (blankLine_->dataSize() != buffer_->cols() ||
        blankLine_->styleTable() != buffer_->styleTable()) {
        blankLine_ = std::make_shared<BufferLine>(buffer_->cols(), blankCell(0, attribute), false,
                                                  buffer_->styleTable());
    } else if ((*blankLine_)[0].attribute != attribute) {
        // Refilled in place: a background change costs no allocation.
        blankLine_->fill(blankCell(0, attribute));
    }
}

// Copies the margin columns of line `from` into line `to` and resets the target's row state.
void Terminal::copyMarginCells(int from, int to) {
    // Both margins are inclusive, hence the + 1: margins 10 and 19 copy ten cells. Cells outside
    // them stay untouched, but the wrap flag, render mode and images belong to the whole line and
    // are reset for it.
    Buffer& b = *buffer_;
    const int width = b.marginRight() - b.marginLeft() + 1;
    BufferLine& target = lineAt(to);
    target.copyFrom(lineAt(from), b.marginLeft(), b.marginLeft(), width);
    target.isWrapped = false;
    target.renderMode = BufferLine::RenderLineMode::single;
    b.clearImagesFromLine(to);
}

void Terminal::blankMarginCells(int index, const CharData& cell) {
    Buffer& b = *buffer_;
    BufferLine& line = lineAt(index);
    // replaceCells takes an exclusive end, so the inclusive right margin is passed plus one.
    line.replaceCells(b.marginLeft(), b.marginRight() + 1, cell);
    line.isWrapped = false;
    line.renderMode = BufferLine::RenderLineMode::single;
    b.clearImagesFromLine(index);
}

// Turns a line that leaves the screen into a blank one of the screen's width, so that scrolling
// inside regions reuses line objects instead of allocating.
BufferLinePtr Terminal::recycledLine(int index, const CharData& fill) {
    Buffer& b = *buffer_;
    b.clearImagesFromLine(index);
    BufferLinePtr line = b.lines()[index];
    // The list and the local pointer account for two owners. A higher count means something else
    // still holds this line, and refilling it would change that holder's text, so a new line is
    // made. The same happens when the line's storage is narrower than the screen.
    if (line.use_count() > 2 || line->capacity() < b.cols()) {
        return std::make_shared<BufferLine>(b.cols(), fill, false, b.styleTable());
    }
    line->resize(b.cols(), fill);
    line->fill(fill);
    line->isWrapped = false;
    line->renderMode = BufferLine::RenderLineMode::single;
    return line;
}

// Scrolls the region up by one line and opens a blank one at its bottom. isWrapped marks that new
// line as the continuation of the one above; the margin path ignores it, because there the line
// keeps cells outside the margins.
void Terminal::scroll(bool isWrapped) {
    Buffer& b = *buffer_;
    CircularBufferLineList& lines = b.lines();
    prepareBlankLine();
    // The template still carries the flag of the previous scroll, so it is set on each call before
    // any copy is taken.
    blankLine_->isWrapped = isWrapped;
    ++blankLine_->generation;
    const int topRow = b.yBase() + b.scrollTop();
    const int bottomRow = b.yBase() + b.scrollBottom();
    const bool partial = marginMode && (b.marginLeft() > 0 || b.marginRight() < cols_ - 1);
    if (partial) {
        // Runs from the top down so that each line is read before it is overwritten.
        for (int i = topRow; i < bottomRow; ++i) {
            copyMarginCells(i + 1, i);
        }
        blankMarginCells(bottomRow, blankCell(0, eraseAttribute()));
    } else if (b.scrollTop() == 0) {
        const int count = lines.count();
        // Sampled before the list changes, because the push or splice below alters the count and
        // the yBase update still needs the earlier answer.
        const bool grows = count < lines.maxLength();
        if (bottomRow == count - 1) {
            if (grows) {
                lines.push(BufferLine::copyOf(*blankLine_));
            } else {
                // At full length the oldest line is reused as the newest. The count stays the
                // same, so count - 1 still names the last line.
                lines.recycle(eraseAttribute());
                BufferLine& newest = *lines[count - 1];
                newest.isWrapped = isWrapped;
            }
        } else {
            const BufferLinePtr item = BufferLine::copyOf(*blankLine_);
            lines.splice(bottomRow + 1, 0, std::span(&item, 1),
                         [this](int index) { updateRange(index); });
        }
        if (grows) {
            b.setYBase(b.yBase() + 1);
            if (!userScrolling) {
                b.setYDisp(b.yDisp() + 1);
            }
        } else {
            if (b.hasScrollback) {
                ++b.linesTop;
            }
            if (userScrolling) {
                // With the list full, the lines shift down by one index, so the view a user has
                // scrolled back to follows them and keeps showing the same text until it reaches
                // the oldest line.
                b.setYDisp(std::max(0, b.yDisp() - 1));
            }
        }
    } else {
        if (bottomRow >= lines.count()) {
            report("scroll: bottomRow " + std::to_string(bottomRow) + " >= lines.count " +
                   std::to_string(lines.count()) + ", state: yBase=" + std::to_string(b.yBase()) +
                   " scrollTop=" + std::to_string(b.scrollTop()) +
                   " scrollBottom=" + std::to_string(b.scrollBottom()) +
                   " isAlternate=" + boolText(isCurrentBufferAlternate()));
            return;
        }
        BufferLinePtr line = recycledLine(topRow, blankCell(0, eraseAttribute()));
        line->isWrapped = isWrapped;
        if (bottomRow - topRow >= 1 && !lines.shiftElements(topRow + 1, bottomRow - topRow, -1)) {
            report("Assertion on scroll, state was: bottomRow=" + std::to_string(bottomRow) +
                   " topRow=" + std::to_string(topRow) + " yDisp=" + std::to_string(b.yDisp()) +
                   " linesTop=" + std::to_string(b.linesTop) +
                   " isAlternate=" + boolText(isCurrentBufferAlternate()));
        }
        lines.set(bottomRow, std::move(line));
    }
    if (!userScrolling) {
        b.setYDisp(b.yBase());
    }
    updateRange(b.scrollTop(), true);
    updateRange(b.scrollBottom(), true);
    if (!b.hasScrollback) {
        updateRange(b.scrollTop());
        updateRange(b.scrollBottom());
    }
    updateKittyRelativePlacements();
    if (TerminalDelegate* host = delegate()) {
        host->scrolled(*this, b.yDisp());
    }
}

// Moves the cursor down one row, or scrolls when it stands on the bottom row of the region. With
// margins on, a cursor outside them can still move down within the region but does not scroll it.
void Terminal::cmdIndex() {
    restrictCursor(true);
    Buffer& b = *buffer_;
    if (b.y() > b.scrollBottom()) {
        // Below the region nothing scrolls: the cursor moves down until the last row.
        if (b.y() < rows_ - 1) {
            b.setY(b.y() + 1);
        }
        return;
    }
    const int x = b.x();
    const bool roomBelow = b.y() + 1 <= b.scrollBottom();
    if (marginMode && x < b.marginLeft()) {
        if (roomBelow) {
            b.setY(b.y() + 1);
        }
        return;
    }
    if (roomBelow) {
        b.setY(b.y() + 1);
    } else if (!marginMode || x <= b.marginRight()) {
        scroll(false);
    }
}

// Mirror of cmdIndex: the cursor moves up unless it stands on the top row of the region, where the
// content moves down instead. On that row, a cursor outside active margins changes nothing.
void Terminal::reverseIndex() {
    restrictCursor(true);
    Buffer& b = *buffer_;
    const int x = b.x();
    const int y = b.y();
    const bool onTop = y == b.scrollTop();
    if (!onTop || (marginMode && (x < b.marginLeft() || x > b.marginRight()))) {
        if (!onTop && y > 0) {
            b.setY(y - 1);
        }
        return;
    }
    CircularBufferLineList& lines = b.lines();
    const int start = b.yBase() + y;
    if (start >= lines.count()) {
        report("reverseIndex: start index " + std::to_string(start) + " >= lines.count " +
               std::to_string(lines.count()) + ", state: y=" + std::to_string(y) + " yBase=" +
               std::to_string(b.yBase()) + " scrollTop=" + std::to_string(b.scrollTop()) +
               " scrollBottom=" + std::to_string(b.scrollBottom()) +
               " isAlternate=" + boolText(isCurrentBufferAlternate()));
        return;
    }
    const CharData blank = blankCell(0, eraseAttribute());
    const bool partial = marginMode && (b.marginLeft() > 0 || b.marginRight() < cols_ - 1);
    if (partial) {
        // Runs from the bottom up, since copying downwards from the top would smear the first line
        // over the region.
        for (int i = b.yBase() + b.scrollBottom(); i > start; --i) {
            copyMarginCells(i - 1, i);
        }
        blankMarginCells(start, blank);
    } else {
        const int moved = b.scrollBottom() - y;
        BufferLinePtr line = recycledLine(b.yBase() + b.scrollBottom(), blank);
        if (moved > 0 && !lines.shiftElements(start, moved, 1)) {
            report("Assertion on reverseIndex, state was: y=" + std::to_string(y) + " scrollTop=" +
                   std::to_string(b.scrollTop()) + "  yDisp=" + std::to_string(b.yDisp()) +
                   " linesTop=" + std::to_string(b.linesTop) +
                   " isAlternate=" + boolText(isCurrentBufferAlternate()));
        }
        lines.set(start, std::move(line));
    }
    updateRange(b.scrollTop());
    updateRange(b.scrollBottom());
}

void Terminal::columnIndex(bool back) {
    Buffer& b = *buffer_;
    if (back) {
        // Going forward, the right margin triggers a scroll that removes the column at the left
        // margin. A cursor equal to cols() is already past the last column and stays there.
        cmdBackIndex();
    } else if (b.x() == b.marginRight()) {
        columnScroll(false, b.marginLeft());
    } else if (b.x() != b.cols()) {
        cursorForward(1);
    }
}

void Terminal::columnScroll(bool back, int at) {
    Buffer& b = *buffer_;
    const int x = b.x();
    const int y = b.y();
    if (y < b.scrollTop() || y > b.scrollBottom() || x < b.marginLeft() || x > b.marginRight()) {
        return;
    }
    const int right = marginMode ? b.marginRight() : cols_ - 1;
    const int n = right + 1;
    // Brings the column into 0 to right even when it is negative: with n = 80, -1 gives 79 and 80
    // gives 0.
    const int p = ((at % n) + n) % n;
    const CharData insertBlank = blankCell(' ', Attribute::empty);
    const CharData deleteBlank = blankCell(' ', eraseAttribute());
    for (int row = b.scrollTop(); row <= b.scrollBottom(); ++row) {
        BufferLine& line = lineAt(b.yBase() + row);
        if (back) {
            // Source and target overlap within one line, so this relies on copyFrom handling
            // overlap in both directions. With p = 3 and right = 9, cells 3 to 8 move to 4 to 9,
            // the old cell 9 is lost and column 3 is blanked.
            line.copyFrom(line, p, p + 1, right - p);
            line.set(p, insertBlank);
        } else {
            line.copyFrom(line, p + 1, p, right - p);
            line.set(right, deleteBlank);
        }
        ++line.generation;
    }
    updateRange(b.scrollTop());
    updateRange(b.scrollBottom());
}

// MARK: - Scroll region and margins

// DECSTBM
void Terminal::cmdSetScrollRegion(Params pars) {
    const int top = clampInt(param(pars, 0, 1) - 1, 0, rows_);
    const int64_t bottomParam = param(pars, 1, 0);
    const int bottom = (bottomParam <= 0 ? rows_ : clampInt(bottomParam, 1, rows_)) - 1;
    // A region needs at least two rows; otherwise the old one stays in force. A top beyond the
    // screen clamps to rows_, which bottom can never exceed, so it is rejected here too. The
    // cursor goes home either way.
    if (top < bottom) {
        buffer_->setScrollTop(top);
        buffer_->setScrollBottom(bottom);
    }
    setCursor(0, 0);
}

// DECSLRM
void Terminal::cmdSetMargins(Params pars) {
    const int left = clampInt(param(pars, 0, 1) - 1, 0, cols_ - 1);
    const int64_t rightParam = param(pars, 1, 0);
    const int right = rightParam > 0 ? clampInt(rightParam - 1, 0, cols_ - 1) : cols_ - 1;
    // A left margin beyond the right one is pulled back to it: 50;20 on 80 columns yields 19 for
    // both, a single column.
    buffer_->setMarginLeft(std::min(left, right));
    buffer_->setMarginRight(right);
}

// SD: lines move down inside the region; the opened lines take the current background, as
// every other erase does.
void Terminal::cmdScrollDown(Params pars) {
    Buffer& b = *buffer_;
    const int64_t first = param(pars, 0, 1);
    // A count of 0 or below means 1. The upper clamp loses nothing, since after rows_ steps the
    // whole region is already blank.
    const int n = clampInt(first >= 2 ? first : 1, 1, rows_);
    for (int k = 0; k < n; ++k) {
        if (!marginMode) {
            spliceLines(b.yBase() + b.scrollBottom(), b.yBase() + b.scrollTop(), eraseCell());
            continue;
        }
        for (int r = b.scrollBottom() - 1; r >= b.scrollTop(); --r) {
            copyMarginCells(b.yBase() + r, b.yBase() + r + 1);
        }
        blankMarginCells(b.yBase() + b.scrollTop(), eraseCell());
    }
    updateRange(b.scrollTop());
    updateRange(b.scrollBottom());
}

} // namespace kestrix
