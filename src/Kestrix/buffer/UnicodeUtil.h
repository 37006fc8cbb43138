#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kestrix {

// Column widths of scalars and the UTF-8 lead-byte table. Stateless and table-driven.
struct UnicodeUtil {
    // An inclusive range of code points.
    struct LH {
        std::uint32_t lo;
        std::uint32_t hi;
    };

    // Low nibble: sequence length; high nibble: index of the second byte's range.
    static constexpr std::uint8_t asciiByte = 0xF0;
    static constexpr std::uint8_t invalidByte = 0xF1;
    static const std::array<std::uint8_t, 256> first;

    // Bounds of the second byte of a sequence, by the index in the lead byte's high nibble.
    struct AcceptRange {
        std::uint8_t lo;
        std::uint8_t hi;
    };
    static const std::array<AcceptRange, 5> acceptRanges;

    // The 123 ranges of East Asian wide and emoji-presentation code points.
    static std::span<const LH> wideTable();

    // -1 for controls, 0 for combining and format characters, 1 or 2 columns otherwise.
    static int columnWidth(char32_t rune);
    // The same for planes 0 and 1, where nearly all printed text lives, from a two-level table
    // built at compile time: the block that holds the widths of each 256 code points, then the
    // widths. One load for the block, one for the width.
    static constexpr char32_t tableRange = 0x20000;
    static int tableWidth(char32_t rune) {
        return widthCells[(std::size_t{widthBlocks[rune >> 8]} << 8) | (rune & 0xFF)];
    }
    // The same, but 0 also for code points that never stand in a cell alone: surrogates, and
    // regional indicators, which pair up. Blocks of their own over the same cells.
    static int standaloneTableWidth(char32_t rune) {
        return widthCells[(std::size_t{standaloneBlocks[rune >> 8]} << 8) | (rune & 0xFF)];
    }
    // Four blocks of one width each, then one per block of mixed widths, then those only the
    // standalone widths have; where the table is built checks the count.
    static constexpr std::size_t widthCellCount = 103 * 256;
    // 1 when the code point lies in one of the ranges 0...max of the sorted table, else 0.
    static int bisearch(char32_t rune, std::span<const LH> table, int max);

private:
    static const std::array<std::uint8_t, tableRange / 256> widthBlocks;
    static const std::array<std::uint8_t, tableRange / 256> standaloneBlocks;
    static const std::array<std::int8_t, widthCellCount> widthCells;
};

} // namespace kestrix
