#pragma once

#include "Kestrix/buffer/CellStyle.h"
#include "Kestrix/buffer/CharData.h"

#include <cstddef>
#include <cstdint>

namespace kestrix {

// A row stores each cell as one word: the code in bits 0-31, the width in bits 32-39 and, in bits
// 40-63, the index of the cell's style in the row's own table of styles.
namespace storedCell {

inline constexpr std::uint32_t maxStyleIndex = 0xFF'FFFF;

constexpr std::uint64_t pack(std::int32_t code, int width, std::uint32_t style) {
    return static_cast<std::uint32_t>(code) |
           std::uint64_t{static_cast<std::uint8_t>(width)} << 32 | std::uint64_t{style} << 40;
}
constexpr std::int32_t code(std::uint64_t cell) {
    return static_cast<std::int32_t>(cell);
}
constexpr int width(std::uint64_t cell) {
    return static_cast<std::int8_t>(cell >> 32);
}
constexpr std::uint32_t style(std::uint64_t cell) {
    return static_cast<std::uint32_t>(cell >> 40);
}
// The cell with its style index replaced.
constexpr std::uint64_t withStyle(std::uint64_t cell, std::uint32_t style) {
    return (cell & 0xFF'FFFF'FFFF) | std::uint64_t{style} << 40;
}

} // namespace storedCell

// A cell on its way into a row: code and width packed as a stored cell without style, and the
// style that the row looks up in its table once per write.
struct CellWords {
    std::uint64_t word;
    CellStyle style;

    explicit CellWords(const CharData& cell)
        : word(storedCell::pack(cell.code, cell.width, 0)), style(cell.attribute, cell.payload) {}
    // A cell without payload, blank unless a code is given.
    explicit CellWords(const Attribute& attribute, std::int32_t code = 0, int width = 1)
        : word(storedCell::pack(code, width, 0)), style(attribute) {}
};

} // namespace kestrix
