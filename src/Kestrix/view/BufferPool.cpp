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
    const qsizetype rounded = (length + alignment - 1) / alignment * alignment;
    GpuBufferPtr buffer = dequeue(rounded);
    if (buffer) {
        frameBuffers_.push_back(buffer);
    }
    return buffer;
}

GpuBufferPtr BufferPool::dequeue(qsizetype length) {
    const auto found = available_.find(length);
    if (found != available_.end() && !found->second.empty()) {
        GpuBufferPtr buffer = std::move(found->second.back());
        found->second.pop_back();
        return buffer;
    }
    return GpuBuffer::create(gl_, length);
}

void BufferPool::beginFrame() {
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
        auto& idle = available_[buffer->length()];
        if (static_cast<int>(idle.size()) < maxBuffersPerSize) {
            idle.push_back(buffer);
        }
    }
}

int BufferPool::idleCount(qsizetype length) const {
    const auto found = available_.find(length);
    return found == available_.end() ? 0 : static_cast<int>(found->second.size());
}

} // namespace kestrix
