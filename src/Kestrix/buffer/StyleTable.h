#pragma once

#include "Kestrix/buffer/CellStyle.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrix {

class BufferLine;

// The styles that the cells of many rows index, so that a colour change costs one lookup and no
// row keeps a table of its own. Rows register themselves: when the table has grown well past
// what they use, one pass over every registered row drops the unused styles and renumbers the
// cells, wherever the rows are held.
class StyleTable {
public:
    StyleTable();
    StyleTable(const StyleTable&) = delete;
    StyleTable& operator=(const StyleTable&) = delete;

    const CellStyle& operator[](std::uint32_t index) const { return styles_[index]; }

    // The style's index, added when it is not among the recently used ones: a style may then be
    // stored twice, which costs an entry and nothing else. Adding may renumber the cells of every
    // registered row. Inline for the common case: text goes on in the style it was last written in.
    std::uint32_t indexOf(const CellStyle& style) {
        if (styles_[last_] == style) [[likely]] {
            return last_;
        }
        return find(style);
    }

    void registerLine(BufferLine& line);
    void unregisterLine(BufferLine& line);

private:
    // Below this many styles the table is never compacted.
    static constexpr std::size_t minCompactAt = 4096;
    static constexpr std::size_t recentCount = 4096;
    // The high half of a recent slot: the tag.
    static constexpr std::uint64_t tagMask = ~std::uint64_t{0xFFFFFFFF};

    std::uint32_t find(CellStyle style);
    // Styles often differ in one byte only: the mix spreads every input bit over the whole word,
    // whose low bits pick the slot and whose high half tags it.
    static std::uint64_t mix(const CellStyle& style) {
        std::uint64_t h = (style.colours * 0x9E3779B97F4A7C15) ^ style.rest;
        h ^= h >> 32;
        h *= 0xD6E8FEB86659FD93;
        return h ^ (h >> 32);
    }
    // Compacts the table when it is due and leaves room for one more style, then looks again.
    std::uint32_t findAfterMakingRoom(CellStyle style);
    // Drops the styles no registered cell uses, keeping the order of the rest.
    void compact();

    std::vector<CellStyle> styles_;    // never empty; every registered cell's index lies inside
    std::vector<BufferLine*> lines_;   // each line knows its position here
    std::vector<std::uint32_t> remap_; // kept between compactions
    // The index last stored under each hash of a style in the low half, every one valid, and the
    // high half of that hash: a new style mostly fails on the tag, before the table is read.
    std::array<std::uint64_t, recentCount> recent_{};
    std::uint32_t last_ = 0;
    std::size_t compactAt_ = minCompactAt;
};

} // namespace kestrix
