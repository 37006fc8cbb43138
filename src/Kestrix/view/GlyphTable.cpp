/*
 * Stores entries in pages created on first use and larger indexes in a hash map. Glyph 600 goes to
 * page 2, slot 88; growing pages_ moves only the page pointers, not the entries.
 */
#include "Kestrix/view/GlyphTable.h"

namespace kestrix {

const GlyphEntry& GlyphTable::insert(std::uint32_t glyph, const GlyphEntry& entry) {
    if (glyph >= pagedGlyphs) {
        return others_.insert_or_assign(glyph, entry).first->second;
    }
    const std::size_t page = glyph / pageSize;
    if (page >= pages_.size()) {
        pages_.resize(page + 1);
    }
    if (!pages_[page]) {
        pages_[page] = std::make_unique<Page>();
    }
    return *((*pages_[page])[glyph % pageSize] = entry);
}

void GlyphTable::clear() {
    pages_.clear();
    others_.clear();
}

} // namespace kestrix
