#include "Kestrix/buffer/BufferLine.h"

#include "Kestrix/buffer/Utf8.h"

#include <algorithm>

namespace kestrix {

namespace {

bool isPlainDefault(const Attribute& attribute) {
    return attribute.style.isEmpty() && attribute.underlineStyle == UnderlineStyle::none &&
           !attribute.underlineColor && attribute.fg == Attribute::Color::defaultColor() &&
           attribute.bg == Attribute::Color::defaultColor();
}

} // namespace

BufferLine::BufferLine(int cols, const std::optional<CharData>& fillData, bool wrapped)
    : isWrapped(wrapped), fillCharacter_(fillData.value_or(CharData::Null)),
      dataSize_(std::max(cols, 0)) {
    const CellWords fill(fillCharacter_);
    cells_.assign(static_cast<std::size_t>(dataSize_), fill.word);
    styles_.push_back(fill.style);
}

BufferLinePtr BufferLine::copyOf(const BufferLine& other) {
    auto line = std::make_shared<BufferLine>(0);
    line->isWrapped = other.isWrapped;
    line->renderMode = other.renderMode;
    line->fillCharacter_ = other.fillCharacter_;
    line->images = other.images;
    line->cells_.assign(other.cells_.begin(), other.cells_.begin() + other.dataSize_);
    line->dataSize_ = other.dataSize_;
    line->styles_ = other.styles_;
    line->lastStyle_ = other.lastStyle_;
    line->compactAt_ = other.compactAt_;
    return line;
}

void BufferLine::reportIndexOutOfRange() {
    std::puts("BufferLine: You passed an index out of range, adjusting to prevent crash, but "
              "you should debug");
}

std::uint32_t BufferLine::findOrAddStyle(const CellStyle& style) {
    // A row written once alternates between a few styles: looking for them keeps its table short
    // in the scrollback. Past that, the row is being rewritten and new styles are simply added.
    const std::size_t size = styles_.size();
    if (size <= searchedStyles) {
        const auto found = std::find(styles_.begin(), styles_.end(), style);
        if (found != styles_.end()) {
            lastStyle_ = static_cast<std::uint32_t>(found - styles_.begin());
            return lastStyle_;
        }
    } else if (size >= compactAt_) {
        compactStyles();
    }
    styles_.push_back(style);
    lastStyle_ = static_cast<std::uint32_t>(styles_.size() - 1);
    return lastStyle_;
}

void BufferLine::compactStyles() {
    constexpr std::uint32_t unused = ~std::uint32_t{0};
    // Per thread and kept between calls: compaction runs while colourful programs write.
    thread_local std::vector<std::uint32_t> remap;
    remap.assign(styles_.size(), unused);
    for (const std::uint64_t cell : cells_) {
        remap[storedCell::style(cell)] = 0;
    }
    // Kept styles move down in table order, so they can be moved in place.
    std::uint32_t kept = 0;
    for (std::size_t i = 0; i < styles_.size(); ++i) {
        if (remap[i] != unused) {
            styles_[kept] = styles_[i];
            remap[i] = kept++;
        }
    }
    if (kept == 0) {
        kept = 1; // a row without cells keeps its first style: the table is never empty
    }
    styles_.resize(kept);
    for (std::uint64_t& cell : cells_) {
        cell = storedCell::withStyle(cell, remap[storedCell::style(cell)]);
    }
    lastStyle_ = 0;
    compactAt_ = std::clamp(8 * kept, minCompactAt, storedCell::maxStyleIndex);
}

void BufferLine::resetStyles(const CellStyle& style) {
    styles_.assign(1, style);
    lastStyle_ = 0;
    compactAt_ = minCompactAt;
}

void BufferLine::fillStored(int from, int count, const CellWords& cell) {
    const std::uint64_t word = storedCell::withStyle(cell.word, styleIndex(cell.style));
    std::fill_n(cells_.begin() + from, std::max(count, 0), word);
}

void BufferLine::setAsciiPastEnd(int col, std::span<const std::uint8_t> bytes,
                                 const Attribute& attribute) {
    const std::size_t fit = static_cast<std::size_t>(std::max(dataSize_ - col, 0));
    setAsciiCells(col, bytes.first(fit), attribute);
    for (std::size_t i = fit; i < bytes.size(); ++i) {
        set(col + static_cast<int>(i), CharData{bytes[i], 1, TinyAtom{}, attribute});
    }
    ++generation;
}

int BufferLine::setCellRun(int& col, int last, std::span<const std::int32_t> codes,
                           std::span<const std::int8_t> widths, const Attribute& attribute) {
    last = std::min(last, dataSize_ - 1);
    const std::uint32_t style = styleIndex(CellStyle(attribute));
    std::uint64_t* const out = cells_.data();
    int x = col;
    std::size_t i = 0;
    for (; i < codes.size() && x + widths[i] - 1 <= last; ++i) {
        out[x] = storedCell::pack(codes[i], widths[i], style);
        if (widths[i] == 2) {
            out[x + 1] = storedCell::pack(0, 0, style);
        }
        x += widths[i];
    }
    if (i > 0) {
        ++generation;
    }
    col = x;
    return static_cast<int>(i);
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
            return i + storedCell::width(cell);
        }
    }
    return 0;
}

bool BufferLine::hasContent(int index) const {
    const std::uint64_t cell = stored(index);
    return storedCell::code(cell) != 0 ||
           !isPlainDefault(styles_[storedCell::style(cell)].attribute());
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
            if (col >= 1 && code(col) == 0 && getWidth(col - 1) == 2) {
                continue;
            }
            append(col);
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
    if (cols == dataSize_) {
        return;
    }
    const auto size = static_cast<std::size_t>(std::max(cols, 0));
    const std::size_t kept = std::min(size, static_cast<std::size_t>(dataSize_));
    std::vector<std::uint64_t> cells(size);
    std::copy_n(cells_.begin(), kept, cells.begin());
    cells_ = std::move(cells);
    dataSize_ = static_cast<int>(size);
    fillStored(static_cast<int>(kept), static_cast<int>(size - kept), CellWords(fillData));
    ++generation;
}

void BufferLine::fill(const CharData& cell) {
    const CellWords words(cell);
    resetStyles(words.style);
    std::fill(cells_.begin(), cells_.end(), words.word);
    ++generation;
}

void BufferLine::fill(const CharData& cell, int atCol, int len) {
    fillStored(atCol, len, CellWords(cell));
    ++generation;
}

void BufferLine::replaceCells(int start, int end, const CharData& fillData) {
    const int stop = std::min(end, dataSize_);
    if (start < stop) {
        fillStored(start, stop - start, CellWords(fillData));
    }
    ++generation;
}

void BufferLine::clear(const Attribute& attribute) {
    fill(CharData{0, 1, TinyAtom{}, attribute});
    images.reset();
    ++generation;
}

void BufferLine::copyFrom(const BufferLine& source, int srcCol, int dstCol, int len) {
    const auto from = source.cells_.begin() + srcCol;
    const auto to = cells_.begin() + dstCol;
    if (&source == this) {
        if (dstCol > srcCol) {
            std::copy_backward(from, from + len, to + len);
        } else {
            std::copy_n(from, len, to);
        }
    } else {
        // Another row's style indexes mean nothing here: each style is looked up in this row.
        for (int i = 0; i < len; ++i) {
            const std::uint64_t cell = from[i];
            to[i] =
                storedCell::withStyle(cell, styleIndex(source.styles_[storedCell::style(cell)]));
        }
    }
    ++generation;
}

void BufferLine::copyFrom(const BufferLine& line) {
    if (&line != this) {
        const auto size = static_cast<std::size_t>(line.dataSize_);
        if (cells_.size() < size) {
            cells_.assign(line.cells_.begin(), line.cells_.begin() + line.dataSize_);
        } else {
            std::copy_n(line.cells_.begin(), size, cells_.begin());
            // Stored cells past the row would index the old table.
            std::fill(cells_.begin() + line.dataSize_, cells_.end(), storedCell::pack(0, 1, 0));
        }
        styles_ = line.styles_;
        lastStyle_ = line.lastStyle_;
        compactAt_ = line.compactAt_;
        dataSize_ = line.dataSize_;
        isWrapped = line.isWrapped;
    }
    generation += 2;
}

void BufferLine::insertCells(int pos, int n, int rightMargin, const CharData& fillData) {
    const int width = rightMargin + 1;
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

void BufferLine::deleteCells(int pos, int n, int rightMargin, const CharData& fillData) {
    const int width = rightMargin + 1;
    const int p = pos % width;
    const auto begin = cells_.begin();
    if (n < width - p) {
        std::copy(begin + p + n, begin + width, begin + p);
        fillStored(width - n, n, CellWords(fillData));
    } else {
        fillStored(p, width - p, CellWords(fillData));
    }
    ++generation;
}

void BufferLine::attach(const TerminalImagePtr& image) {
    if (!images) {
        images.emplace();
    }
    images->push_back(image);
    ++generation;
}

} // namespace kestrix
