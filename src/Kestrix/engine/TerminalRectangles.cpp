/*
 * Carries out requests on blocks of cells in the current buffer (checksum, copy, fill, erase) and
 * on whole rows or columns: render modes, the alignment pattern, column insertion. The rectangle
 * commands hand their raw parameters to getRectangleFromRequest, which turns one-based, perhaps
 * origin-relative corners into zero-based inclusive ones, or into nothing, and then the command
 * does no work on cells. Rows are then reached as yBase plus the screen row, and columns are held
 * to the cells a row really stores. Code that changes a row's fields directly also raises its
 * generation.
 */
#include "Kestrix/engine/Terminal.h"

#include <cstdio>

namespace kestrix {

// MARK: - Rectangle requests

std::optional<std::array<int, 4>> Terminal::getRectangleFromRequest(Params pars,
                                                                    size_t start) const {
    const Buffer& b = *buffer_;
    int64_t top = std::max<int64_t>(param(pars, start, 1), 1);
    int64_t left = std::max<int64_t>(param(pars, start + 1, 1), 1);
    const int64_t bottomParam = param(pars, start + 2, -1);
    const int64_t rightParam = param(pars, start + 3, -1);
    // A negative value, the default for a missing one, stands for the screen's edge. An explicit 0
    // is kept and makes the area empty, because top and left are at least 1.
    int64_t bottom = std::min<int64_t>(rows_, bottomParam >= 0 ? bottomParam : rows_);
    int64_t right = std::min<int64_t>(cols_, rightParam >= 0 ? rightParam : cols_);
    // Both ends shift, so bottom can pass the screen: with 24 rows, scrollTop 4 and no bottom
    // given it becomes 28, which the clamp below brings back to index 23.
    if (originMode) {
        top += b.scrollTop();
        bottom += b.scrollTop();
        left += b.marginLeft();
        right += b.marginLeft();
    }
    // Tested before clamping: top 30 on 24 rows meets a bottom of 24 and is refused, where
    // clamping first would turn it into the last row.
    if (bottom < top || right < left) {
        return std::nullopt;
    }
    return std::array<int, 4>{clampInt(top - 1, 0, rows_ - 1), clampInt(left - 1, 0, cols_ - 1),
                              clampInt(bottom - 1, 0, rows_ - 1),
                              clampInt(right - 1, 0, cols_ - 1)};
}

// Replies in every case, so that a program waiting for the answer is not left hanging; a refused
// or too short request gets 0000. The area starts at index 2, after the id that the reply echoes
// and a value that is not read here.
void Terminal::cmdDECRQCRA(Params pars) {
    const std::string id = pars.empty() ? "1" : std::to_string(pars[0]);
    uint32_t sum = 0;
    TerminalDelegate* host = delegate();
    const bool answer = host != nullptr && host->isProcessTrusted(*this) && pars.size() >= 3;
    if (answer) {
        if (const auto rect = getRectangleFromRequest(pars, 2)) {
            const auto [top, left, bottom, right] = *rect;
            for (int row = top; row <= bottom; ++row) {
                BufferLine& line = lineAt(buffer_->yBase() + row);
                for (int col = left; col <= right; ++col) {
                    const int32_t value = line[std::min(col, line.dataSize() - 1)].code;
                    // A cell without a character counts as a space. The second column of a wide
                    // character is stored with code 0 too, so it adds 0x20.
                    if (value == 0) {
                        sum += 0x20;
                        continue;
                    }
                    char32_t single = 0;
                    for (const char32_t s : clusterOf(value, single)) {
                        sum += static_cast<uint32_t>(s);
                    }
                }
            }
        }
    }
    // Checking programs add the sum to the checksum and expect zero: the 16-bit negation.
    char text[8];
    // A single cell holding A sums to 0x41 and is reported as FFBF. The mask keeps the text to
    // four digits, which fit the array with their terminator.
    std::snprintf(text, sizeof text, "%04X", answer ? (0U - sum) & 0xFFFFU : 0U);
    sendResponse(std::string(dcsIntroducer()) + id + "!~" + text + std::string(stringTerminator()));
}

// MARK: - Line render modes and the alignment pattern

// DECDHL, DECSWL, DECDWL
void Terminal::setLineRenderMode(BufferLine::RenderLineMode mode) {
    BufferLine& line = cursorLine();
    line.renderMode = mode;
    ++line.generation;
    // Once set, this stays set when a row goes back to single, as other rows may still have
    // another mode.
    halfWidthRowsMade_ = halfWidthRowsMade_ || mode != BufferLine::RenderLineMode::single;
    // A cursor in the hidden right half moves to the last column shown.
    leaveWrapPending();
    updateRange(buffer_->y());
}

// Takes a screen row, not a buffer row. Any mode but single counts, so both halves of a
// double-height line do as well.
[[gnu::noinline]] bool Terminal::rowShowsHalfWidth(int row) {
    return lineAt(buffer_->yBase() + row).renderMode != BufferLine::RenderLineMode::single;
}

// DECALN
void Terminal::cmdScreenAlignmentPattern() {
    // Only the colours are taken over from the current attribute; its styles stay out of the
    // pattern.
    Attribute attribute;
    attribute.fg = curAttr.fg;
    attribute.bg = curAttr.bg;
    attribute.underlineColor = curAttr.underlineColor;
    const CharData fill = blankCell('E', attribute);
    setCursor(0, 0);
    for (int row = 0; row < rows_; ++row) {
        BufferLine& line = lineAt(buffer_->yBase() + row);
        line.replaceCells(0, line.dataSize(), fill);
        // The pattern makes each row a line of its own, no longer the continuation of the row
        // above.
        line.isWrapped = false;
        ++line.generation;
    }
    updateFullScreen();
    setCursor(0, 0);
}

// MARK: - Rectangular areas

void Terminal::fillRectangle(const std::array<int, 4>& rect, const CharData& cell) {
    const auto [top, left, bottom, right] = rect;
    for (int row = top; row <= bottom; ++row) {
        BufferLine& line = lineAt(buffer_->yBase() + row);
        // The corner is inclusive but the end passed here is exclusive: columns 2 to 5 become the
        // range 2 to 6.
        line.replaceCells(left, std::min(right + 1, line.dataSize()), cell);
    }
}

// DECCRA: everything is read before anything is written, so overlapping areas copy correctly.
void Terminal::cmdCopyRectangularArea(Params pars) {
    // Missing and zero values both count as 1. Indexes 0 to 3 are the source corners, 4 the source
    // page, 5 and 6 the destination's top left, 7 its page.
    const auto at = [&](size_t i) { return std::max<int64_t>(param(pars, i, 1), 1); };
    if (at(4) != 1 || at(7) != 1) {
        return; // only page 1 exists
    }
    // Zero means the screen's edge here, so it is replaced before getRectangleFromRequest, which
    // would take it for an empty area.
    const int64_t bottom = param(pars, 2, 0);
    const int64_t right = param(pars, 3, 0);
    const std::array<int64_t, 4> source{at(0), at(1), bottom > 0 ? bottom : rows_,
                                        right > 0 ? right : cols_};
    const std::optional<std::array<int, 4>> rect = getRectangleFromRequest(source, 0);
    if (!rect) {
        return;
    }
    const auto [top, left, lastRow, lastCol] = *rect;
    const int destTop = clampInt(at(5) - 1, 0, rows_ - 1);
    const int destLeft = clampInt(at(6) - 1, 0, cols_ - 1);
    // Columns that would land past the right edge are not even read: 20 source columns sent to
    // column 70 of 80 give a width of 10.
    const int width = std::min(lastCol - left + 1, cols_ - destLeft);
    std::vector<std::vector<CharData>> cells;
    for (int row = top; row <= lastRow; ++row) {
        const BufferLine& line = lineAt(buffer_->yBase() + row);
        std::vector<CharData>& copy = cells.emplace_back();
        for (int col = left; col < left + width; ++col) {
            // A row with fewer stored cells repeats its last one, so every copied row has exactly
            // width cells and the indexing below holds.
            copy.push_back(line[std::min(col, line.dataSize() - 1)]);
        }
    }
    for (size_t i = 0; i < cells.size() && destTop + static_cast<int>(i) < rows_; ++i) {
        BufferLine& line = lineAt(buffer_->yBase() + destTop + static_cast<int>(i));
        for (int k = 0; k < width && destLeft + k < line.dataSize(); ++k) {
            line.set(destLeft + k, cells[i][static_cast<size_t>(k)]);
        }
    }
}

// DECFRA
void Terminal::cmdFillRectangularArea(Params pars) {
    if (const auto rect = getRectangleFromRequest(pars, 1)) {
        const int64_t character = pars[0];
        // A value that is no valid scalar fills with spaces instead of cancelling the request.
        CharData cell =
            blankCell(isValidScalar(character) ? static_cast<int32_t>(character) : ' ', curAttr);
        fillRectangle(*rect, cell);
    }
}

// DECERA
void Terminal::cmdEraseRectangularArea(Params pars) {
    if (const auto rect = getRectangleFromRequest(pars, 0)) {
        fillRectangle(*rect, blankCell(' ', curAttr));
    }
}

// DECSERA: no character is protected, so every cell of the area is erased; each keeps its
// attribute and payload.
void Terminal::cmdSelectiveEraseRectangularArea(Params pars) {
    const std::optional<std::array<int, 4>> rect = getRectangleFromRequest(pars, 0);
    if (!rect) {
        return;
    }
    const auto [top, left, bottom, right] = *rect;
    for (int row = top; row <= bottom; ++row) {
        BufferLine& line = lineAt(buffer_->yBase() + row);
        for (int col = left; col <= std::min(right, line.dataSize() - 1); ++col) {
            CharData cell = line[col];
            // The width is set to 1 with the space, so both columns of an erased wide character
            // become ordinary single cells.
            cell.setValue(' ', 1);
            line.set(col, cell);
        }
    }
}

// DECIC
void Terminal::cmdInsertColumns(Params pars) {
    Buffer& b = *buffer_;
    const int x = b.x();
    // The left margin counts only in margin mode, while the right one is compared in either case.
    // A cursor outside leaves all rows untouched.
    if ((marginMode && x < b.marginLeft()) || x > b.marginRight()) {
        return;
    }
    const int right = rightLimit();
    const int n = clampInt(count(pars), 1, cols_);
    // Inserted columns get the default attribute, unlike the erase and fill commands, which use
    // the current one.
    const CharData blank = blankCell(' ', Attribute());
    for (int row = b.scrollTop(); row <= b.scrollBottom(); ++row) {
        BufferLine& line = lineAt(b.yBase() + row);
        // With x 4, right 9 and n 2, the four cells at 4 to 7 move to 6 to 9, columns 4 and 5 are
        // blanked, and the old cells at 8 and 9 are lost. If n reaches the limit nothing survives
        // to be moved, so the whole stretch is blanked.
        if (n < right - x + 1) {
            line.copyFrom(line, x, x + n, right - x + 1 - n);
            line.replaceCells(x, x + n, blank);
        } else {
            line.replaceCells(x, right + 1, blank);
        }
        line.isWrapped = false;
        ++line.generation;
    }
}

} // namespace kestrix
