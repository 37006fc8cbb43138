#pragma once

#include "Kestrix/buffer/Attribute.h"
#include "Kestrix/buffer/CharData.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kestrix {

// CellWords packs the first word by hand: code, width, a padding byte, then the payload.
static_assert(std::is_trivially_copyable_v<CharData> && sizeof(CharData) == 24 &&
              offsetof(CharData, width) == 4 && offsetof(CharData, payload) == 6 &&
              offsetof(CharData, attribute) == 8 && sizeof(Attribute) == 16 &&
              std::endian::native == std::endian::little);

// A cell as three machine words, held in registers while it is written over a run of cells. A
// plain loop of struct copies makes GCC rebuild the cell on the stack per cell and stall on
// reloading it, which costs more than the rest of scrolling together.
struct CellWords {
    std::uint64_t words[3];

    explicit CellWords(const CharData& cell) { std::memcpy(words, &cell, sizeof words); }
    // A cell without payload, blank unless a code is given, packed in registers rather than
    // built as a struct first.
    explicit CellWords(const Attribute& attribute, std::int32_t code = 0, int width = 1) {
        words[0] = static_cast<std::uint32_t>(code) |
                   std::uint64_t{static_cast<std::uint8_t>(width)} << 32;
        std::memcpy(words + 1, &attribute, sizeof(Attribute));
    }

    void store(CharData* out) const { storeWords(out, words[0]); }
    // Stores the cell with its code and width replaced.
    void store(CharData* out, std::int32_t code, int width) const {
        storeWords(out, (words[0] & ~std::uint64_t{0xFF'FFFF'FFFF}) |
                            static_cast<std::uint32_t>(code) |
                            std::uint64_t{static_cast<std::uint8_t>(width)} << 32);
    }
    // Stores the cell with its code replaced; cheaper than building a cell per code.
    void store(CharData* out, std::int32_t code) const {
        storeWords(out, (words[0] & ~std::uint64_t{0xFFFFFFFF}) | static_cast<std::uint32_t>(code));
    }

private:
    // Word by word: copied as one block, GCC assembles the cell on the stack and reloads it
    // wider than it stored it, which stalls every cell.
    void storeWords(CharData* out, std::uint64_t first) const {
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        std::memcpy(bytes, &first, sizeof first);
        std::memcpy(bytes + 8, &words[1], sizeof words[1]);
        std::memcpy(bytes + 16, &words[2], sizeof words[2]);
    }
};

inline void fillCells(CharData* out, std::size_t count, const CellWords& cell) {
    for (std::size_t i = 0; i < count; ++i) {
        cell.store(out + i);
    }
}

} // namespace kestrix
