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
    : isWrapped(wrapped),
      data_(static_cast<std::size_t>(std::max(cols, 0)), fillData.value_or(CharData::Null)),
      dataSize_(std::max(cols, 0)), fillCharacter_(fillData.value_or(CharData::Null)) {}

BufferLinePtr BufferLine::copyOf(const BufferLine& other) {
    auto line = std::make_shared<BufferLine>(0);
    line->isWrapped = other.isWrapped;
    line->renderMode = other.renderMode;
    line->fillCharacter_ = other.fillCharacter_;
    line->images = other.images;
    line->data_.assign(other.data_.begin(), other.data_.begin() + other.dataSize_);
    line->dataSize_ = other.dataSize_;
    return line;
}

void BufferLine::reportIndexOutOfRange() {
    std::puts("BufferLine: You passed an index out of range, adjusting to prevent crash, but "
              "you should debug");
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
    const CellWords cell(attribute);
    CharData* const out = data_.data();
    int x = col;
    std::size_t i = 0;
    for (; i < codes.size() && x + widths[i] - 1 <= last; ++i) {
        cell.store(out + x, codes[i], widths[i]);
        if (widths[i] == 2) {
            cell.store(out + x + 1, 0, 0);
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
    return {data_.begin(), data_.begin() + dataSize_};
}

std::string BufferLine::debugDescription() const {
    std::string out;
    for (int i = 0; i < dataSize_; ++i) {
        appendUtf8(out, data_[static_cast<std::size_t>(i)].getCharacter());
    }
    return out;
}

int BufferLine::getTrimmedLength() const {
    for (int i = dataSize_ - 1; i >= 0; --i) {
        const CharData& cell = data_[static_cast<std::size_t>(i)];
        if (cell.code != 0) {
            return i + cell.width;
        }
    }
    return 0;
}

bool BufferLine::hasContent(int index) const {
    const CharData& cell = (*this)[index];
    return cell.code != 0 || !isPlainDefault(cell.attribute);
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
    const auto append = [&](const CharData& cell) {
        if (characterProvider) {
            out += characterProvider(cell);
        } else {
            out += isValidScalar(cell.code) ? static_cast<char32_t>(cell.code) : U' ';
        }
    };
    for (int col = startCol; col < endCol; ++col) {
        const CharData& cell = (*this)[col];
        if (skipNullCellsFollowingWide) {
            if (col >= 1 && cell.code == 0 && (*this)[col - 1].width == 2) {
                continue;
            }
            append(cell);
            if (cell.width == 2 && col + 1 < endCol && (*this)[col + 1].code == 0) {
                ++col;
            }
            continue;
        }
        append(cell);
    }
    return out;
}

void BufferLine::resize(int cols, const CharData& fillData) {
    if (cols == dataSize_) {
        return;
    }
    const auto size = static_cast<std::size_t>(std::max(cols, 0));
    std::vector<CharData> cells(size, fillData);
    std::copy_n(data_.begin(), std::min<std::size_t>(size, static_cast<std::size_t>(dataSize_)),
                cells.begin());
    data_ = std::move(cells);
    dataSize_ = static_cast<int>(size);
    ++generation;
}

void BufferLine::fill(const CharData& cell) {
    fillCells(data_.data(), data_.size(), CellWords(cell));
    ++generation;
}

void BufferLine::fill(const CharData& cell, int atCol, int len) {
    fillCells(data_.data() + atCol, static_cast<std::size_t>(std::max(len, 0)), CellWords(cell));
    ++generation;
}

void BufferLine::replaceCells(int start, int end, const CharData& fillData) {
    const int stop = std::min(end, dataSize_);
    if (start < stop) {
        fillCells(data_.data() + start, static_cast<std::size_t>(stop - start),
                  CellWords(fillData));
    }
    ++generation;
}

void BufferLine::clear(const Attribute& attribute) {
    fillCells(data_.data(), static_cast<std::size_t>(dataSize_), CellWords(attribute));
    images.reset();
    generation += 2;
}

void BufferLine::copyFrom(const BufferLine& source, int srcCol, int dstCol, int len) {
    const auto from = source.data_.begin() + srcCol;
    const auto to = data_.begin() + dstCol;
    if (&source == this && dstCol > srcCol) {
        std::copy_backward(from, from + len, to + len);
    } else {
        std::copy_n(from, len, to);
    }
    ++generation;
}

void BufferLine::copyFrom(const BufferLine& line) {
    if (&line != this) {
        if (data_.size() < static_cast<std::size_t>(line.dataSize_)) {
            data_.assign(line.data_.begin(), line.data_.begin() + line.dataSize_);
        } else {
            std::copy_n(line.data_.begin(), line.dataSize_, data_.begin());
        }
        dataSize_ = line.dataSize_;
        isWrapped = line.isWrapped;
    }
    generation += 2;
}

void BufferLine::insertCells(int pos, int n, int rightMargin, const CharData& fillData) {
    const int width = rightMargin + 1;
    const int p = pos % width;
    const auto begin = data_.begin();
    if (n < width - p) {
        std::copy_backward(begin + p, begin + (width - n), begin + width);
        fillCells(data_.data() + p, static_cast<std::size_t>(n), CellWords(fillData));
    } else {
        fillCells(data_.data() + p, static_cast<std::size_t>(width - p), CellWords(fillData));
    }
    ++generation;
}

void BufferLine::deleteCells(int pos, int n, int rightMargin, const CharData& fillData) {
    const int width = rightMargin + 1;
    const int p = pos % width;
    const auto begin = data_.begin();
    if (n < width - p) {
        std::copy(begin + p + n, begin + width, begin + p);
        fillCells(data_.data() + (width - n), static_cast<std::size_t>(n), CellWords(fillData));
    } else {
        fillCells(data_.data() + p, static_cast<std::size_t>(width - p), CellWords(fillData));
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
