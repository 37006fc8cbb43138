#include "Kestrix/buffer/CircularBufferLineList.h"

#include <algorithm>
#include <string>

namespace kestrix {

CircularBufferLineList::CircularBufferLineList(int maxLength, Factory factory)
    : makeEmpty(std::move(factory)), array_(static_cast<std::size_t>(std::max(maxLength, 0))),
      maxLength_(std::max(maxLength, 0)) {}

void CircularBufferLineList::setCount(int value) {
    if (static_cast<std::size_t>(value) > array_.size()) {
        array_.resize(static_cast<std::size_t>(value));
    }
    count_ = value;
}

void CircularBufferLineList::setMaxLength(int value) {
    if (value == maxLength_) {
        return;
    }
    std::vector<BufferLinePtr> slots(static_cast<std::size_t>(std::max(value, 0)));
    const std::size_t kept = std::min(slots.size(), array_.size());
    for (std::size_t i = 0; i < kept; ++i) {
        slots[i] = std::move(array_[static_cast<std::size_t>(slotOf(static_cast<int>(i)))]);
    }
    array_ = std::move(slots);
    maxLength_ = std::max(value, 0);
    startIndex_ = 0;
}

void CircularBufferLineList::makeLine(BufferLinePtr& line, int slot) {
    line = makeEmpty ? makeEmpty(slot) : std::make_shared<BufferLine>(0);
}

void CircularBufferLineList::set(int index, BufferLinePtr line) {
    array_[static_cast<std::size_t>(slotOf(index))] = std::move(line);
}

void CircularBufferLineList::push(BufferLinePtr line) {
    const bool hasImages = line && line->images.has_value();
    array_[static_cast<std::size_t>(slotOf(count_))] = std::move(line);
    if (static_cast<std::size_t>(count_) < array_.size()) {
        ++count_;
    } else {
        startIndex_ = startIndex_ + 1 >= count_ ? 0 : startIndex_ + 1;
    }
    if (onLinePushed) {
        onLinePushed(hasImages);
    }
}

void CircularBufferLineList::recycle(const Attribute& clearAttribute) {
    if (count_ != maxLength_) {
        std::puts("can only recycle when the buffer is full");
        return;
    }
    const BufferLinePtr& oldest = array_[static_cast<std::size_t>(slotOf(0))];
    startIndex_ = (startIndex_ + 1) % count_;
    bool hadImages = false;
    if (oldest) {
        hadImages = oldest->images.has_value();
        oldest->clear(clearAttribute);
    }
    if (onLineRecycled) {
        onLineRecycled(hadImages);
    }
}

BufferLinePtr CircularBufferLineList::pop() {
    BufferLinePtr line = (*this)[count_ - 1];
    --count_;
    return line;
}

void CircularBufferLineList::trimStart(int n) {
    const int dropped = std::clamp(n, 0, count_);
    startIndex_ = slotOf(dropped);
    count_ -= dropped;
}

bool CircularBufferLineList::reportShift(int start, int count, int offset,
                                         std::string_view reason) const {
    logSink("Assertion at start=" + std::to_string(start) + " count=" + std::to_string(count) +
            " offset=" + std::to_string(offset) + ": " + std::string(reason));
    return false;
}

bool CircularBufferLineList::shiftElements(int start, int count, int offset) {
    if (count < 0) {
        return reportShift(start, count, offset, "count < 0");
    }
    if (start < 0) {
        return reportShift(start, count, offset, "start < 0");
    }
    if (start >= count_) {
        return reportShift(start, count, offset, "start >= self.count");
    }
    if (start + offset <= 0) {
        return reportShift(start, count, offset, "start+offset <= 0");
    }
    if (offset > 0) {
        for (int i = count - 1; i >= 0; --i) {
            set(start + i + offset, (*this)[start + i]);
        }
        const int end = start + count + offset;
        if (end > count_) {
            if (end <= maxLength_) {
                count_ = end;
            } else {
                startIndex_ = slotOf(end - maxLength_);
                count_ = maxLength_;
            }
        }
    } else {
        for (int i = 0; i < count; ++i) {
            set(start + i + offset, (*this)[start + i]);
        }
    }
    return true;
}

void CircularBufferLineList::splice(int start, int deleteCount,
                                    std::span<const BufferLinePtr> items,
                                    const ChangeCallback& change) {
    const auto notify = [&change](int index) {
        if (change) {
            change(index);
        }
    };
    if (deleteCount >= 1) {
        for (int i = start; i < count_ - deleteCount; ++i) {
            set(i, (*this)[i + deleteCount]);
            notify(i);
        }
        count_ -= deleteCount;
    }
    const int added = static_cast<int>(items.size());
    for (int i = count_ - 1; i >= start; --i) {
        set(i + added, (*this)[i]);
        notify(i + added);
    }
    for (int i = 0; i < added; ++i) {
        notify(start + i);
        set(start + i, items[static_cast<std::size_t>(i)]);
    }
    const int slots = static_cast<int>(array_.size());
    if (count_ + added > slots) {
        startIndex_ = slotOf(count_ + added - slots);
        count_ = slots;
    } else {
        count_ += added;
    }
}

} // namespace kestrix
