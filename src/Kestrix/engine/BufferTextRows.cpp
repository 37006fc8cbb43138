/*
 * Matches the rows of a new text with those kept from the last one. The order is begin, plan for
 * each row, startText, add for each new row, then commit. Planned pointers refer to the kept rows
 * and hold only until commit.
 */
#include "Kestrix/engine/BufferTextRows.h"

namespace kestrix {

void BufferTextRows::begin(std::size_t previousLength) {
    usable_ = !rows_.empty() && previousLength == length_;
    expected_ = 0;
    indexed_ = false;
    plan_.clear();
    plan_.reserve(rows_.size());
}

void BufferTextRows::startText() {
    next_.clear();
    next_.reserve(plan_.size());
}

const BufferTextRows::Row* BufferTextRows::plan(const BufferLine& line) {
    const Row* row = usable_ ? lookUp(line.identity) : nullptr;
    if (row != nullptr) {
        // Moves on even when the line has changed, because its neighbours probably still follow in
        // order.
        expected_ = static_cast<std::size_t>(row - rows_.data()) + 1;
        if (row->generation != line.generation) {
            row = nullptr;
        }
    }
    plan_.push_back(row);
    return row;
}

const BufferTextRows::Row* BufferTextRows::lookUp(std::uint64_t identity) {
    if (expected_ < rows_.size() && rows_[expected_].identity == identity) {
        return &rows_[expected_];
    }
    if (!indexed_) {
        byIdentity_.clear();
        byIdentity_.reserve(rows_.size());
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            byIdentity_.emplace(rows_[i].identity, i);
        }
        indexed_ = true;
    }
    const auto found = byIdentity_.find(identity);
    return found == byIdentity_.end() ? nullptr : &rows_[found->second];
}

void BufferTextRows::commit(std::size_t length) {
    // Swapping keeps both allocations for reuse; the plan is cleared because its pointers no
    // longer refer to kept rows.
    rows_.swap(next_);
    next_.clear();
    plan_.clear();
    length_ = length;
}

} // namespace kestrix
