/*
 * Holds a terminal screen and its scrollback in one ring of lines. yBase_ is the ring index of the
 * screen's first row, y_ counts from there, and yDisp_ is the first row shown. Changes to the
 * ring's size must therefore move these indexes together with the lines. The ring calls back into
 * the buffer to build missing lines and to keep count of lines that carry images.
 */
#include "Kestrix/buffer/Buffer.h"

#include <algorithm>
#include <climits>
#include <string>

namespace kestrix {

Buffer::Buffer(int cols, int rows, int tabStopWidth, std::optional<int> scrollbackRows)
    : lines_(makeRing(ringCapacity(rows, scrollbackRows))), scrollBottom_(rows - 1),
      marginRight_(cols - 1), cols_(cols), rows_(rows) {
    hasScrollback = scrollbackRows.has_value();
    scrollback = scrollbackRows;
    setupTabStops(-1, tabStopWidth);
}

// Without scrollback the ring holds the screen alone. With it, 25 rows and 500 lines of history
// give 525. The sum is made in long long and capped, since a huge history setting would overflow
// an int.
int Buffer::ringCapacity(int rows, std::optional<int> scrollbackRows) {
    if (!scrollbackRows) {
        return rows;
    }
    return static_cast<int>(
        std::min<long long>(static_cast<long long>(rows) + *scrollbackRows, INT_MAX));
}

CircularBufferLineList Buffer::makeRing(int capacity) {
    // The ring lives inside this buffer, so its callbacks may hold the buffer by plain pointer.
    CircularBufferLineList ring(capacity, [this](int) {
        // cols_ is read when a line is built, not when the ring is made, so lines built after a
        // resize get the new width.
        return std::make_shared<BufferLine>(cols_, CharData{}, false, styles_);
    });
    ring.onLineRecycled = [this](bool hadImages) {
        if (hadImages) {
            --linesWithImagesCount_;
        }
    };
    ring.logSink = [this](std::string_view line) { logSink(line); };
    ring.onLinePushed = [this](bool hasImages) {
        if (hasImages) {
            ++linesWithImagesCount_;
        }
    };
    return ring;
}

// A negative value is ignored and the old one stays; the two scroll-region setters below do the
// same.
void Buffer::setYDisp(int value) {
    if (value >= 0) {
        yDisp_ = value;
    }
}

void Buffer::setScrollTop(int value) {
    if (value >= 0) {
        scrollTop_ = value;
    }
}

void Buffer::setScrollBottom(int value) {
    if (value >= 0) {
        scrollBottom_ = value;
    }
}

// Works only on an empty ring, so calling it again cannot add a second screen of rows.
void Buffer::fillViewportRows(const std::optional<Attribute>& attribute) {
    if (!lines_.isEmpty()) {
        return;
    }
    const Attribute fill = attribute.value_or(Attribute{});
    for (int i = 0; i < rows_; ++i) {
        lines_.push(getBlankLine(fill));
    }
}

BufferLinePtr Buffer::getBlankLine(const Attribute& attribute, bool isWrapped) const {
    return std::make_shared<BufferLine>(cols_, CharData{0, 1, TinyAtom{}, attribute}, isWrapped,
                                        styles_);
}

// The default here is Attribute::empty, with the inverted default background, unlike
// fillViewportRows, which falls back to a plain Attribute.
CharData Buffer::getNullCell(const std::optional<Attribute>& attribute) {
    return CharData{32, 1, TinyAtom{}, attribute.value_or(Attribute::empty)};
}

// The column may be out of range and then reads as the null cell. The row is not checked here, so
// callers pass one the ring holds.
CharData Buffer::cellAt(int logicalRow, int col) {
    const BufferLine& line = *lines_[logicalRow];
    if (col < 0 || col >= line.dataSize()) {
        return CharData::Null;
    }
    return line[col];
}

// Rows count from the top of the displayed part, so the result changes as the user scrolls;
// getCharAtBufferRelative counts from the start of the ring.
CharData Buffer::getChar(Position position) {
    return cellAt(yDisp_ + position.row, position.col);
}

CharData Buffer::getCharAtBufferRelative(Position position) {
    return cellAt(position.row, position.col);
}

// After a write in the last column x_ equals cols_. With 80 columns the next narrow cell is put
// back to column 79 and overwrites it, as wrapping is not done here. A cell of width 2 at column
// 79 is dropped and the cursor stays.
void Buffer::insertCharacter(const CharData& cell) {
    const int width = cell.width;
    if (x_ + width - 1 > cols_ - 1) {
        if (width == 2) {
            return;
        }
        x_ = cols_ - 1;
    }
    BufferLine& line = *lines_[yBase_ + y_];
    // Still needed for width 0: with x_ at 80, 80 + 0 - 1 is not above 79, so the branch above did
    // not run.
    x_ = std::min(x_, cols_ - 1);
    line.set(x_, cell);
    ++x_;
    // The remaining columns of a wide cell get a cell of width 0.
    const CharData placeholder{0, 0, TinyAtom{}, Attribute::empty};
    for (int i = 1; i < width && x_ < cols_; ++i) {
        line.set(x_, placeholder);
        ++x_;
    }
}

int Buffer::getCorrectBufferLength(int rows) const {
    return ringCapacity(rows,
                        hasScrollback ? std::optional<int>(scrollback.value_or(0)) : std::nullopt);
}

void Buffer::clear() {
    yDisp_ = 0;
    linesTop = 0;
    xBase = 0;
    x_ = 0;
    y_ = 0;
    yBase_ = 0;
    lines_ = makeRing(getCorrectBufferLength(rows_));
    // The counted lines went away with the old ring, so the count starts again from 0.
    linesWithImagesCount_ = 0;
    scrollTop_ = 0;
    scrollBottom_ = rows_ - 1;
    marginLeft_ = 0;
    marginRight_ = cols_ - 1;
}

// Resets the saved cursor state and the side margins; the lines, the cursor and the scroll region
// stay as they are.
void Buffer::softReset() {
    savedAttr = Attribute{};
    savedX = 0;
    savedY = 0;
    savedCharset.reset();
    marginLeft_ = 0;
    marginRight_ = cols_ - 1;
    savedOriginMode = false;
    savedMarginMode = false;
    savedWraparound = false;
    savedReverseWraparound = false;
}

// Drops the oldest lines before lowering the limit, so the number removed is known and the indexes
// can follow. With 600 lines and a capacity of 525, 75 go and a yBase_ of 575 becomes 500, still
// the same line.
void Buffer::shrinkRing(int capacity) {
    if (lines_.count() > capacity) {
        const int excess = lines_.count() - capacity;
        lines_.trimStart(excess);
        yBase_ = std::max(yBase_ - excess, 0);
        yDisp_ = std::max(yDisp_ - excess, 0);
        savedY = std::max(savedY - excess, 0);
    }
    lines_.setMaxLength(capacity);
}

void Buffer::changeHistorySize(std::optional<int> newScrollback) {
    scrollback = newScrollback;
    hasScrollback = newScrollback.has_value();
    // Reads the two fields just set, so they must be assigned first.
    const int capacity = getCorrectBufferLength(rows_);
    if (capacity > lines_.maxLength()) {
        lines_.setMaxLength(capacity);
    } else if (capacity < lines_.maxLength()) {
        shrinkRing(capacity);
    }
}

// The counter counts lines with an image list, not images, so it drops by one however many the
// line held.
void Buffer::clearImagesFromLine(int index) {
    BufferLine& line = *lines_[index];
    if (line.images) {
        line.images.reset();
        --linesWithImagesCount_;
        ++line.generation;
    }
}

void Buffer::attachImage(const TerminalImagePtr& image, int toLineAt) {
    BufferLine& line = *lines_[toLineAt];
    // Must be read before attach, which can create the list. A second image on the same line then
    // leaves the count alone.
    const bool hadList = line.images.has_value();
    line.attach(image);
    if (!hadList) {
        ++linesWithImagesCount_;
    }
}

// An index of -1 rebuilds all stops; another index continues the existing pattern into new
// columns. After growing from 80 to 100 columns with a width of 8, index 80 finds the stop at 72
// and sets 80, 88 and 96. tabStops must already have been resized, because the column is looked up
// in it.
void Buffer::setupTabStops(int index, int tabStopWidth) {
    int start = 0;
    if (index == -1) {
        tabStops.assign(static_cast<std::size_t>(std::max(cols_, 0)), false);
    } else {
        if (tabStops.size() > static_cast<std::size_t>(cols_)) {
            tabStops.resize(static_cast<std::size_t>(cols_));
        }
        const int col = std::min(cols_ - 1, index);
        start = tabStops[static_cast<std::size_t>(col)] ? index : previousTabStop(col);
    }
    // A step of 0 would never end the loop below, and a negative one would run below column 0.
    if (tabStopWidth <= 0) {
        return;
    }
    for (int i = start; i < cols_; i += tabStopWidth) {
        tabStops[static_cast<std::size_t>(i)] = true;
    }
}

// Searches strictly to the left, with -1 standing for the cursor column. With stops every 8
// columns, 20 gives 16, 16 gives 8 and 5 gives 0.
int Buffer::previousTabStop(int index) const {
    const int from = std::min(index == -1 ? x_ : index, static_cast<int>(tabStops.size()));
    for (int col = from - 1; col > 0; --col) {
        if (tabStops[static_cast<std::size_t>(col)]) {
            return std::min(col, cols_ - 1);
        }
    }
    return 0;
}

// Searches strictly to the right and ends at the limit when no stop lies before it: with 80
// columns, 72 gives 79.
int Buffer::nextTabStop(bool marginMode, int index) const {
    const int limit = marginMode ? marginRight_ : cols_ - 1;
    const int from = index == -1 ? x_ : index;
    const int end = std::min(limit, static_cast<int>(tabStops.size()));
    for (int col = from + 1; col < end; ++col) {
        if (tabStops[static_cast<std::size_t>(col)]) {
            return col;
        }
    }
    return limit;
}

void Buffer::tabSet(int pos) {
    if (pos >= 0 && static_cast<std::size_t>(pos) < tabStops.size()) {
        tabStops[static_cast<std::size_t>(pos)] = true;
    }
}

void Buffer::tabClear(int pos) {
    if (pos >= 0 && static_cast<std::size_t>(pos) < tabStops.size()) {
        tabStops[static_cast<std::size_t>(pos)] = false;
    }
}

void Buffer::resizeRowsWider(int newCols) {
    // Empty slots stay empty: the factory builds them at the new width when first read.
    for (int i = 0; i < lines_.maxLength(); ++i) {
        if (const BufferLinePtr& line = lines_.existing(i)) {
            line->resize(newCols, CharData::Null);
        }
    }
}

void Buffer::removeScreenRows(int newRows) {
    for (int i = newRows; i < rows_; ++i) {
        if (lines_.count() <= newRows + yBase_) {
            continue;
        }
        if (yBase_ + y_ + 1 >= lines_.count()) {
            ++yBase_;
            ++yDisp_;
        } else {
            lines_.pop();
        }
    }
}

// Brings rows back from history while there are any, then adds blank ones. From 20 to 25 rows with
// 120 lines and yBase_ at 100, yBase_ falls to 95 and 5 is returned. The caller adds that to y_,
// so the cursor stays on its line.
int Buffer::addScreenRows(int newRows, int newCols) {
    int taken = 0;
    for (int r = rows_; r < newRows; ++r) {
        if (lines_.count() >= newRows + yBase_) {
            continue;
        }
        if (yBase_ > 0 && lines_.count() <= yBase_ + r + taken + 1) {
            --yBase_;
            ++taken;
            if (yDisp_ > 0) {
                --yDisp_;
            }
        } else {
            lines_.push(std::make_shared<BufferLine>(newCols, CharData::Null, false, styles_));
        }
    }
    return taken;
}

// Only logs; it changes no line and looks through existing, so empty slots are not built.
void Buffer::reportNarrowRows(int newCols) const {
    for (int i = 0; i < lines_.maxLength(); ++i) {
        const BufferLinePtr& line = lines_.existing(i);
        if (line && line->dataSize() < newCols) {
            logSink("stop here newCols=" + std::to_string(newCols) +
                    " but the element has: " + std::to_string(line->dataSize()));
        }
    }
}

// The ring grows before rows are added and shrinks after they are rearranged, so neither step
// loses lines too early. Fewer columns do not cut the stored lines; only widening resizes them.
void Buffer::resize(int newCols, int newRows) {
    marginRight_ = std::min(marginRight_, newCols - 1);
    // Uses the right margin already clipped above, so left never ends up beyond right.
    marginLeft_ = std::min(marginLeft_, marginRight_);
    const int capacity = getCorrectBufferLength(newRows);
    if (capacity > lines_.maxLength()) {
        lines_.setMaxLength(capacity);
    }
    if (lines_.isEmpty()) {
        scrollBottom_ = newRows - 1;
    } else {
        if (newCols > cols_) {
            resizeRowsWider(newCols);
        }
        int taken = 0;
        if (newRows < rows_) {
            removeScreenRows(newRows);
        } else if (newRows > rows_) {
            taken = addScreenRows(newRows, newCols);
        }
        x_ = std::min(x_, newCols - 1);
        y_ = std::min(y_, newRows - 1) + taken;
        savedX = std::min(savedX, newCols - 1);
        scrollTop_ = 0;
        scrollBottom_ = newRows - 1;
    }
    // Also on an empty ring: a ring left longer than the screen would keep rows as scrollback.
    if (capacity < lines_.maxLength()) {
        shrinkRing(capacity);
    }
    // New columns start without stops; setupTabStops can fill them in.
    tabStops.resize(static_cast<std::size_t>(newCols), false);
    if (!lines_.isEmpty()) {
        reportNarrowRows(newCols);
    }
    // Set last, because the row helpers and the comparisons above need the old size.
    cols_ = newCols;
    rows_ = newRows;
}

} // namespace kestrix
