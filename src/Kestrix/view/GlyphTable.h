#pragma once

#include "Kestrix/view/GlyphEntry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kestrix {

// The glyphs of one scaled font by glyph index, looked up once per drawn glyph: font glyph indexes
// are 16-bit, so they live in pages of 256 made as their glyphs arrive, and a lookup is two
// indexes. Entries stay where they are until the table is cleared.
class GlyphTable {
public:
    const GlyphEntry* find(std::uint32_t glyph) const {
        if (glyph >= pagedGlyphs) {
            const auto found = others_.find(glyph);
            return found != others_.end() ? &found->second : nullptr;
        }
        const std::size_t page = glyph / pageSize;
        if (page >= pages_.size() || !pages_[page]) {
            return nullptr;
        }
        const auto& entry = (*pages_[page])[glyph % pageSize];
        return entry ? &*entry : nullptr;
    }
    const GlyphEntry& insert(std::uint32_t glyph, const GlyphEntry& entry);
    void clear();

private:
    static constexpr std::uint32_t pageSize = 256;
    static constexpr std::uint32_t pagedGlyphs = 65536;
    using Page = std::array<std::optional<GlyphEntry>, pageSize>;

    std::vector<std::unique_ptr<Page>> pages_;
    std::unordered_map<std::uint32_t, GlyphEntry> others_;
};

} // namespace kestrix
