#include "Kestrix/buffer/StyleTable.h"

#include "Kestrix/buffer/BufferLine.h"

#include <algorithm>

namespace kestrix {

StyleTable::StyleTable() {
    styles_.emplace_back();
}

void StyleTable::registerLine(BufferLine& line) {
    line.tableSlot_ = static_cast<std::uint32_t>(lines_.size());
    lines_.push_back(&line);
}

void StyleTable::unregisterLine(BufferLine& line) {
    BufferLine* const moved = lines_.back();
    lines_[line.tableSlot_] = moved;
    moved->tableSlot_ = line.tableSlot_;
    lines_.pop_back();
}

// Takes the style by value: the caller's may live in styles_, which changes here.
std::uint32_t StyleTable::find(CellStyle style) {
    const std::uint64_t hash = mix(style);
    const std::uint64_t tag = hash & tagMask;
    std::uint64_t& recent = recent_[hash % recentCount];
    if ((recent & tagMask) == tag && styles_[static_cast<std::uint32_t>(recent)] == style) {
        last_ = static_cast<std::uint32_t>(recent);
        return last_;
    }
    if (styles_.size() >= compactAt_ || styles_.size() == styles_.capacity()) [[unlikely]] {
        return findAfterMakingRoom(style);
    }
    last_ = static_cast<std::uint32_t>(styles_.size());
    styles_.push_back(style);
    recent = tag | last_;
    return last_;
}

// Out of line and reached by a tail call, so that the common append saves no registers for the
// calls made here. The second lookup then has room to append: compaction leaves the table below
// its next threshold.
[[gnu::noinline]] std::uint32_t StyleTable::findAfterMakingRoom(CellStyle style) {
    if (styles_.size() >= compactAt_) {
        compact();
    }
    styles_.reserve(2 * styles_.size());
    return find(style);
}

void StyleTable::compact() {
    constexpr std::uint32_t unused = ~std::uint32_t{0};
    remap_.assign(styles_.size(), unused);
    remap_[last_] = 0; // the cached style stays, so the table is never empty
    std::size_t cells = 0;
    for (const BufferLine* line : lines_) {
        for (const std::uint64_t cell : line->cells_) {
            remap_[storedCell::style(cell)] = 0;
        }
        cells += line->cells_.size();
    }
    // Kept styles move down in table order, so they can be moved in place. Which ones are kept
    // follows no pattern a branch would predict: every style is copied, and a dropped one is
    // overwritten by the next one kept or cut off below.
    std::uint32_t kept = 0;
    for (std::size_t i = 0; i < styles_.size(); ++i) {
        // 1 or 0; minus one, all bits or none, so a dropped style keeps `unused`.
        const std::uint32_t keep = remap_[i] != unused ? 1 : 0;
        styles_[kept] = styles_[i];
        remap_[i] = kept | (keep - 1);
        kept += keep;
    }
    styles_.resize(kept);
    for (BufferLine* line : lines_) {
        for (std::uint64_t& cell : line->cells_) {
            cell = storedCell::withStyle(cell, remap_[storedCell::style(cell)]);
        }
    }
    last_ = remap_[last_];
    for (std::uint64_t& recent : recent_) {
        const std::uint32_t index = remap_[static_cast<std::uint32_t>(recent)];
        recent = (recent & tagMask) | (index == unused ? last_ : index);
    }
    // Each compaction reads every cell twice: wait for several times the styles in use, or for
    // as many as half the cells, so that a program changing colour with every word pays a few
    // steps per word for it.
    compactAt_ = std::max<std::size_t>(
        kept + 1, std::min<std::size_t>(
                      std::max<std::size_t>({minCompactAt, 8 * std::size_t{kept}, cells / 2}),
                      storedCell::maxStyleIndex));
}

} // namespace kestrix
