/*
 * Serves a frame's vertex data from reused GPU buffers. A request is rounded up, taken from the
 * idle map or created, and noted in frameBuffers_. commit gives that list to the fence, whose
 * completion calls recycle, which files the buffers by length and trims the total. beginFrame
 * drops the list, so a frame's commit must come before the next beginFrame.
 */
#include "Kestrix/view/BufferPool.h"

#include "Kestrix/view/FrameFence.h"

#include <memory>

namespace kestrix {

BufferPool::BufferPool(GlFunctions* gl) : gl_(gl) {}

GpuBufferPtr BufferPool::makeBuffer(const void* bytes, qsizetype length) {
    GpuBufferPtr buffer = frameBuffer(length);
    if (buffer) {
        buffer->write(bytes, length);
    }
    return buffer;
}

GpuBufferPtr BufferPool::joinBuffers(const std::vector<const GpuBuffer*>& parts) {
    qsizetype length = 0;
    for (const GpuBuffer* part : parts) {
        length += part->length();
    }
    GpuBufferPtr buffer = frameBuffer(length);
    if (!buffer) {
        return nullptr;
    }
    qsizetype offset = 0;
    for (const GpuBuffer* part : parts) {
        buffer->copyFrom(*part, offset);
        offset += part->length();
    }
    return buffer;
}

GpuBufferPtr BufferPool::frameBuffer(qsizetype length) {
    if (length <= 0) {
        return nullptr;
    }
    // Rounding lets nearby lengths share buffers: 1 gives 256, 256 stays 256 and 257 gives 512.
    const qsizetype rounded = (length + alignment - 1) / alignment * alignment;
    GpuBufferPtr buffer = dequeue(rounded);
    if (buffer) {
        frameBuffers_.push_back(buffer);
    }
    return buffer;
}

GpuBufferPtr BufferPool::dequeue(qsizetype length) {
    const auto found = available_.find(length);
    if (found == available_.end()) {
        return GpuBuffer::create(gl_, length);
    }
    GpuBufferPtr buffer = std::move(found->second.buffers.back());
    found->second.buffers.pop_back();
    idleBytes_ -= length;
    // An entry goes with its last buffer, because back() above needs a list that is not empty.
    if (found->second.buffers.empty()) {
        available_.erase(found);
    }
    return buffer;
}

void BufferPool::beginFrame() {
    ++frame_;
    frameBuffers_.clear();
}

void BufferPool::commit(FrameFence& fence) {
    if (frameBuffers_.empty()) {
        return;
    }
    // The fence belongs to the renderer, which owns this pool, so the pool outlives the handler.
    fence.addCompletionHandler([this, buffers = frameBuffers_] { recycle(buffers); });
}

void BufferPool::recycle(const std::vector<GpuBufferPtr>& buffers) {
    for (const GpuBufferPtr& buffer : buffers) {
        Idle& idle = available_[buffer->length()];
        // A buffer beyond the fourth is not kept, yet its return still marks the length as used.
        idle.lastUsed = frame_;
        if (static_cast<int>(idle.buffers.size()) < maxBuffersPerSize) {
            idle.buffers.push_back(buffer);
            idleBytes_ += buffer->length();
        }
    }
    releaseIdleBeyondLimit();
}

void BufferPool::releaseIdleBeyondLimit() {
    while (idleBytes_ > maxIdleBytes) {
        // A total above the limit means that the map has an entry. One buffer goes per turn; on
        // equal frames the shortest length loses first, as the map is sorted and the comparison
        // strict.
        auto oldest = available_.begin();
        for (auto it = available_.begin(); it != available_.end(); ++it) {
            if (it->second.lastUsed < oldest->second.lastUsed) {
                oldest = it;
            }
        }
        idleBytes_ -= oldest->first;
        oldest->second.buffers.pop_back();
        if (oldest->second.buffers.empty()) {
            available_.erase(oldest);
        }
    }
}

int BufferPool::idleCount(qsizetype length) const {
    const auto found = available_.find(length);
    return found == available_.end() ? 0 : static_cast<int>(found->second.buffers.size());
}

} // namespace kestrix
