/*
 * Edits and reads a terminal row held as packed words, each carrying a code, a width and an index
 * into a style table that rows may share. Edits turn a cell's style into an index of this row's
 * table, write the words, then advance the generation. Reads go the other way, joining the word
 * with its style. The private helpers fillStored and copyCells leave the generation alone, so the
 * public methods calling them must move it.
 */
#include "Kestrix/buffer/BufferLine.h"

#include "Kestrix/buffer/Utf8.h"

#include <algorithm>
#include <atomic>

namespace kestrix {

namespace {

// Tells a blank cell that looks like untouched background from one that shows something, such as a
// coloured background or an underline; hasContent relies on this for cells with code 0.
bool isPlainDefault(const Attribute& attribute) {
    return attribute.style.isEmpty() && attribute.underlineStyle == UnderlineStyle::none &&
           !attribute.underlineColor && !attribute.overline &&
           attribute.fg == Attribute::Color::defaultColor() &&
           attribute.bg == Attribute::Color::defaultColor();
}

std::uint64_t nextLineIdentity() {
    static std::atomic<std::uint64_t> last{0};
    // fetch_add returns the old value, so the first row gets 1. Relaxed order is enough because
    // only uniqueness matters; no other data is published through this counter.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

BufferLine::BufferLine(int cols, const std::optional<CharData>& fillData, bool wrapped,
                       std::shared_ptr<StyleTable> styles)
    : isWrapped(wrapped), identity(nextLineIdentity()),
      styles_(styles ? std::move(styles) : std::make_shared<StyleTable>()),
      fillCharacter_(fillData.value_or(CharData::Null)), dataSize_(std::max(cols, 0)) {
    // The table has to know the row before it holds indexes, since compaction rewrites the cells
    // of registered rows.
    styles_->registerLine(*this);
    const CellWords fill(fillCharacter_);
    cells_.assign(static_cast<std::size_t>(dataSize_),
                  storedCell::withStyle(fill.word, styleIndex(fill.style)));
}

BufferLine::~BufferLine() {
    // Runs while styles_ still holds the table; members are released only after this body.
    styles_->unregisterLine(*this);
}

BufferLinePtr BufferLine::copyOf(const BufferLine& other) {
    // Starts with no cells, then takes the words as they are: both rows use the same table, so the
    // indexes stay valid. Spare cells past dataSize are not copied, and the copy gets its own
    // identity.
    auto line = std::make_shared<BufferLine>(0, std::nullopt, false, other.styles_);
    line->isWrapped = other.isWrapped;
    line->renderMode = other.renderMode;
    line->fillCharacter_ = other.fillCharacter_;
    line->images = other.images;
    line->cells_.assign(other.cells_.begin(), other.cells_.begin() + other.dataSize_);
    line->dataSize_ = other.dataSize_;
    return line;
}

void BufferLine::reportIndexOutOfRange() {
    std::puts("BufferLine: You passed an index out of range, adjusting to prevent crash, but "
              "you should debug");
}

// Looks the style up once for the whole span. A zero or negative count writes nothing; from and
// count are not checked against the capacity.
void BufferLine::fillStored(int from, int count, const CellWords& cell) {
    const std::uint64_t word = storedCell::withStyle(cell.word, styleIndex(cell.style));
    std::fill_n(cells_.begin() + from, std::max(count, 0), word);
}

void BufferLine::setAsciiPastEnd(int col, std::span<const std::uint8_t> bytes,
                                 const Attribute& attribute) {
    // With 80 cells, col 78 and four bytes, two fit in columns 78 and 79. The other two each go
    // through set, are reported and overwrite column 79, so the last byte stays there.
    const std::size_t fit = static_cast<std::size_t>(std::max(dataSize_ - col, 0));
    setAsciiCells(col, bytes.first(fit), attribute);
    for (std::size_t i = fit; i < bytes.size(); ++i) {
        set(col + static_cast<int>(i), CharData{bytes[i], 1, TinyAtom{}, attribute});
    }
    ++generation;
}

int BufferLine::setCellRun(int& col, int last, std::span<const std::int32_t> codes,
                           std::span<const std::int8_t> widths, const Attribute& attribute) {
    std::size_t i = 0;
    const auto next = [&] {
        // Running out of input yields width 0, which ends the run; a width of 0 in the input ends
        // it in the same way.
        const RunCell cell = i < codes.size() ? RunCell{codes[i], widths[i]} : RunCell{};
        ++i;
        return cell;
    };
    fillCellRun(col, last, attribute, next);
    // i is past the cell that ended the run, and that one was not written.
    return static_cast<int>(i - 1);
}

std::vector<CharData> BufferLine::getData() const {
    std::vector<CharData> cells;
    cells.reserve(static_cast<std::size_t>(dataSize_));
    for (int i = 0; i < dataSize_; ++i) {
        cells.push_back((*this)[i]);
    }
    return cells;
}

std::string BufferLine::debugDescription() const {
    std::string out;
    for (int i = 0; i < dataSize_; ++i) {
        appendUtf8(out, (*this)[i].getCharacter());
    }
    return out;
}

int BufferLine::getTrimmedLength() const {
    for (int i = dataSize_ - 1; i >= 0; --i) {
        const std::uint64_t cell = cells_[static_cast<std::size_t>(i)];
        if (storedCell::code(cell) != 0) {
            // Adding the width counts the empty second column of a wide cell: a wide cell at
            // column 4 gives 6.
            return i + storedCell::width(cell);
        }
    }
    return 0;
}

bool BufferLine::hasContent(int index) const {
    const std::uint64_t cell = stored(index);
    return storedCell::code(cell) != 0 ||
           !isPlainDefault((*styles_)[storedCell::style(cell)].attribute());
}

bool BufferLine::hasAnyContent() const {
    for (int i = 0; i < dataSize_; ++i) {
        if (hasContent(i)) {
            return true;
        }
    }
    return false;
}

std::u32string BufferLine::translateToString(bool trimRight, int startCol, int endCol,
                                             bool skipNullCellsFollowingWide,
                                             const CharacterProvider& characterProvider) const {
    if (endCol == -1) {
        endCol = dataSize_;
    }
    if (trimRight) {
        // The lower bound startCol yields an empty string when the text ends before the start.
        endCol = std::max(startCol, std::min(endCol, getTrimmedLength()));
    }
    std::u32string out;
    const auto append = [&](int col) {
        if (characterProvider) {
            out += characterProvider((*this)[col]);
        } else {
            const std::int32_t code = storedCell::code(stored(col));
            out += isValidScalar(code) ? static_cast<char32_t>(code) : U' ';
        }
    };
    const auto code = [this](int col) { return storedCell::code(stored(col)); };
    for (int col = startCol; col < endCol; ++col) {
        if (skipNullCellsFollowingWide) {
            // Also drops the empty second column when the range starts in the middle of a wide
            // cell.
            if (col >= 1 && code(col) == 0 && getWidth(col - 1) == 2) {
                continue;
            }
            append(col);
            // Steps over the second column, so a wide cell in column 0 and a letter in column 2
            // give two characters.
            if (getWidth(col) == 2 && col + 1 < endCol && code(col + 1) == 0) {
                ++col;
            }
            continue;
        }
        append(col);
    }
    return out;
}

void BufferLine::resize(int cols, const CharData& fillData) {
    // An unchanged width leaves the generation as it is, so the row does not count as edited.
    if (cols == dataSize_) {
        return;
    }
    const auto size = static_cast<std::size_t>(std::max(cols, 0));
    // Growing from 80 to 100 keeps 80 cells and fills 20; shrinking from 100 to 80 keeps 80 and
    // fills none. Spare capacity past dataSize is discarded either way.
    const std::size_t kept = std::min(size, static_cast<std::size_t>(dataSize_));
    std::vector<std::uint64_t> cells(size);
    std::copy_n(cells_.begin(), kept, cells.begin());
    cells_ = std::move(cells);
    dataSize_ = static_cast<int>(size);
    fillStored(static_cast<int>(kept), static_cast<int>(size - kept), CellWords(fillData));
    ++generation;
}

void BufferLine::fill(const CharData& cell) {
    fillStored(0, static_cast<int>(cells_.size()), CellWords(cell));
    ++generation;
}

void BufferLine::fill(const CharData& cell, int atCol, int len) {
    fillStored(atCol, len, CellWords(cell));
    ++generation;
}

void BufferLine::replaceCells(int start, int end, const CharData& fillData) {
    // Cuts the range at the row's end. An empty range writes nothing but still advances the
    // generation.
    const int stop = std::min(end, dataSize_);
    if (start < stop) {
        fillStored(start, stop - start, CellWords(fillData));
    }
    ++generation;
}

// The wrap flag and render mode survive. The generation moves twice, once in fill and once after
// the images are gone.
void BufferLine::clear(const Attribute& attribute) {
    fill(CharData{0, 1, TinyAtom{}, attribute});
    images.reset();
    ++generation;
}

void BufferLine::copyFrom(const BufferLine& source, int srcCol, int dstCol, int len) {
    copyCells(source, srcCol, dstCol, len);
    ++generation;
}

void BufferLine::copyCells(const BufferLine& source, int srcCol, int dstCol, int len) {
    const auto from = source.cells_.begin() + srcCol;
    const auto to = cells_.begin() + dstCol;
    if (source.styles_ == styles_) {
        // Overlapping cells moving right must be copied from the end; going forward, a shift by
        // one would spread the first cell over the rest.
        if (&source == this && dstCol > srcCol) {
            std::copy_backward(from, from + len, to + len);
        } else {
            std::copy_n(from, len, to);
        }
        return;
    }
    // Another table's indexes mean nothing here: each style is looked up in this row's table.
    for (int i = 0; i < len; ++i) {
        const std::uint64_t cell = from[i];
        to[i] = storedCell::withStyle(cell, styleIndex((*source.styles_)[storedCell::style(cell)]));
    }
}

void BufferLine::copyFrom(const BufferLine& line) {
    if (&line != this) {
        // Storage only grows here, so copying a shorter row leaves capacity above dataSize. The
        // blank words added are all overwritten by the copy below.
        if (cells_.size() < static_cast<std::size_t>(line.dataSize_)) {
            cells_.resize(static_cast<std::size_t>(line.dataSize_), storedCell::pack(0, 1, 0));
        }
        copyCells(line, 0, 0, line.dataSize_);
        dataSize_ = line.dataSize_;
        isWrapped = line.isWrapped;
    }
    // Advances even when a row is copied onto itself. Images and render mode are not taken over.
    generation += 2;
}

// Shifts cells right within the margin and loses those pushed past it. With rightMargin 9, pos 3
// and n 2, columns 3 to 7 move to 5 to 9, columns 3 and 4 are filled, and the old 8 and 9 are
// gone. The margin must lie within the stored cells.
void BufferLine::insertCells(int pos, int n, int rightMargin, const CharData& fillData) {
    const int width = rightMargin + 1;
    // A position beyond the margin wraps round: 12 with a width of 10 becomes 2.
    const int p = pos % width;
    const auto begin = cells_.begin();
    if (n < width - p) {
        std::copy_backward(begin + p, begin + (width - n), begin + width);
        fillStored(p, n, CellWords(fillData));
    } else {
        fillStored(p, width - p, CellWords(fillData));
    }
    ++generation;
}

// The mirror of insertCells: with rightMargin 9, pos 3 and n 2, columns 5 to 9 move to 3 to 7, and
// 8 and 9 are filled. Columns right of the margin stay put.
void BufferLine::deleteCells(int pos, int n, int rightMargin, const CharData& fillData) {
    const int width = rightMargin + 1;
    const int p = pos % width;
    const auto begin = cells_.begin();
    if (n < width - p) {
        std::copy(begin + p + n, begin + width, begin + p);
        fillStored(width - n, n, CellWords(fillData));
    } else {
        // When n reaches the margin or beyond, nothing is left to move, so everything from p to
        // the margin is filled.
        fillStored(p, width - p, CellWords(fillData));
    }
    ++generation;
}

void BufferLine::attach(const TerminalImagePtr& image) {
    if (!images) {
        images.emplace();
    }
    images->push_back(image);
    // The cells are unchanged, but renderers redraw only when the generation moves.
    ++generation;
}

} // namespace kestrix
