#pragma once

#include "Kestrix/view/GpuBuffer.h"

#include <map>
#include <vector>

namespace kestrix {

class FrameFence;

// Recycles the per-frame vertex buffers: lengths are rounded up to 256 bytes and at most four idle
// buffers are kept per length. Buffers handed out during a frame return when its fence completes.
class BufferPool {
public:
    static constexpr qsizetype alignment = 256;
    static constexpr int maxBuffersPerSize = 4;

    explicit BufferPool(GlFunctions* gl);

    template <typename Record> GpuBufferPtr makeBuffer(const std::vector<Record>& records) {
        return makeBuffer(records.data(), static_cast<qsizetype>(records.size() * sizeof(Record)));
    }
    // A buffer of the rounded length holding the bytes at its start; null for 0 bytes or when the
    // context refuses a new buffer.
    GpuBufferPtr makeBuffer(const void* bytes, qsizetype length);
    // A buffer holding the parts one after another, copied on the GPU; null when they hold no byte
    // or when the context refuses a new buffer.
    GpuBufferPtr joinBuffers(const std::vector<const GpuBuffer*>& parts);
    GpuBufferPtr dequeue(qsizetype length);
    void beginFrame();
    // Hands this frame's buffers back to the pool when the frame's fence completes.
    void commit(FrameFence& fence);
    void recycle(const std::vector<GpuBufferPtr>& buffers);

    int idleCount(qsizetype length) const;

private:
    // A buffer of at least length bytes that returns to the pool with this frame.
    GpuBufferPtr frameBuffer(qsizetype length);

    GlFunctions* gl_;
    std::map<qsizetype, std::vector<GpuBufferPtr>> available_;
    std::vector<GpuBufferPtr> frameBuffers_;
};

} // namespace kestrix
