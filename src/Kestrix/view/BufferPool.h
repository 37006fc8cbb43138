#pragma once

#include "Kestrix/view/GpuBuffer.h"

#include <cstdint>
#include <map>
#include <vector>

namespace kestrix {

class FrameFence;

// Recycles the per-frame vertex buffers: lengths are rounded up to 256 bytes and at most four idle
// buffers are kept per length, and at most 8 MiB in all: output streaming through the screen asks
// for ever new lengths, whose idle buffers (system memory on a software renderer) would otherwise
// stay for good. Buffers handed out during a frame return when its fence completes.
class BufferPool {
public:
    static constexpr qsizetype alignment = 256;
    static constexpr int maxBuffersPerSize = 4;
    static constexpr qsizetype maxIdleBytes = 8 * 1024 * 1024;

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
    qsizetype idleBytes() const { return idleBytes_; }

private:
    // The idle buffers of one length, never none.
    struct Idle {
        std::vector<GpuBufferPtr> buffers;
        // The last frame whose buffers of this length came back.
        std::uint64_t lastUsed = 0;
    };

    // A buffer of at least length bytes that returns to the pool with this frame.
    GpuBufferPtr frameBuffer(qsizetype length);
    // Releases idle buffers of the lengths asked for longest ago until the total fits.
    void releaseIdleBeyondLimit();

    GlFunctions* gl_;
    std::map<qsizetype, Idle> available_;
    qsizetype idleBytes_ = 0;
    std::uint64_t frame_ = 0;
    std::vector<GpuBufferPtr> frameBuffers_;
};

} // namespace kestrix
