/*
 * Records changed columns as one 64-bit mask per screen row and turns a mask back into column
 * runs. reset sizes the masks and must come before marking; a row outside them ends precise
 * tracking until the next reset.
 */
#include "Kestrix/engine/DamagedCells.h"

#include <algorithm>
#include <bit>

namespace kestrix {

namespace {

constexpr int blocksPerRow = 64;

} // namespace

void DamagedCells::reset(int rows, int cols) {
    precise_ = rows > 0 && cols > 0;
    cols_ = std::max(cols, 0);
    // Rounds up so that a row fits 64 bits: 200 columns give blocks of 4, and columns 5 to 9 then
    // set bits 1 and 2.
    blockWidth_ = std::max((cols_ + blocksPerRow - 1) / blocksPerRow, 1);
    rows_.assign(static_cast<std::size_t>(std::max(rows, 0)), 0);
}

void DamagedCells::markPrecisely(int row, int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, cols_);
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        // A row the screen was not sized for: whole rows, rather than a guess.
        precise_ = false;
        return;
    }
    if (from >= to) {
        return;
    }
    const int first = block(from);
    const int last = block(to - 1);
    // Shifting a 64-bit value by 64 is undefined, so the top block takes the full mask directly.
    const std::uint64_t upToLast =
        last == blocksPerRow - 1 ? ~std::uint64_t{0} : (std::uint64_t{1} << (last + 1)) - 1;
    rows_[static_cast<std::size_t>(row)] |= upToLast & ~((std::uint64_t{1} << first) - 1);
}

std::vector<std::pair<int, int>> DamagedCells::columnRuns(int row) const {
    std::vector<std::pair<int, int>> runs;
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        return runs;
    }
    std::uint64_t bits = rows_[static_cast<std::size_t>(row)];
    while (bits != 0) {
        const int first = std::countr_zero(bits);
        const int length = std::countr_one(bits >> first);
        // With 130 columns the last block spans 129 to 131, so its end is cut to 130.
        runs.emplace_back(first * blockWidth_, std::min((first + length) * blockWidth_, cols_));
        bits = length + first >= blocksPerRow
                   ? 0
                   : bits & ~((std::uint64_t{1} << (first + length)) - 1);
    }
    return runs;
}

} // namespace kestrix
