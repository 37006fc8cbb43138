#pragma once

#include "Kestrix/buffer/BufferLine.h"
#include "Kestrix/buffer/LogSink.h"

#include <functional>
#include <span>
#include <vector>

namespace kestrix {

// The rows of one screen buffer, scrollback first, in a fixed-capacity ring. A full ring reuses
// its oldest row for the newest one, so scrolling moves only the start index.
class CircularBufferLineList {
public:
    using Factory = std::function<BufferLinePtr(int slot)>;
    using ImagesCallback = std::function<void(bool hadImages)>;
    using ChangeCallback = std::function<void(int logicalIndex)>;

    explicit CircularBufferLineList(int maxLength, Factory makeEmpty = {});

    // Called with the slot number when an empty slot is read.
    Factory makeEmpty;
    ImagesCallback onLineRecycled;
    ImagesCallback onLinePushed;
    // Where a refused shift is reported.
    LogSink logSink = writeLogLineToStandardOutput;

    int count() const { return count_; }
    // Requires a value at most maxLength.
    void setCount(int value);
    bool isEmpty() const { return count_ == 0; }
    bool isFull() const { return count_ == maxLength_; }
    int maxLength() const { return maxLength_; }
    // Rebuilds the slots, keeping logical order; count is unchanged, so trim first to shrink.
    void setMaxLength(int value);
    int startIndex() const { return startIndex_; }

    // Row i, made by the factory when its slot is still empty. The index is not checked
    // against count.
    const BufferLinePtr& operator[](int index) {
        BufferLinePtr& line = array_[static_cast<std::size_t>(slotOf(index))];
        if (!line) [[unlikely]] {
            makeLine(line, slotOf(index));
        }
        return line;
    }
    void set(int index, BufferLinePtr line);
    // Row i as stored: nullptr while its slot is still empty.
    const BufferLinePtr& existing(int index) const {
        return array_[static_cast<std::size_t>(slotOf(index))];
    }

    void push(BufferLinePtr line);
    // Full ring only: the oldest row becomes the newest, cleared with the attribute.
    void recycle(const Attribute& clearAttribute);
    BufferLinePtr pop();
    void trimStart(int n);
    bool shiftElements(int start, int count, int offset);
    void splice(int start, int deleteCount, std::span<const BufferLinePtr> items,
                const ChangeCallback& change);

private:
    // Inline and without a division in the common case: every row access goes through here.
    int slotOf(int index) const {
        const auto size = static_cast<long long>(array_.size());
        const long long slot = static_cast<long long>(startIndex_) + index;
        if (slot >= 0 && slot < 2 * size) [[likely]] {
            return static_cast<int>(slot < size ? slot : slot - size);
        }
        return static_cast<int>(slot % size);
    }
    void makeLine(BufferLinePtr& line, int slot);
    bool reportShift(int start, int count, int offset, std::string_view reason) const;

    std::vector<BufferLinePtr> array_;
    int startIndex_ = 0;
    int count_ = 0;
    int maxLength_ = 0;
};

} // namespace kestrix
