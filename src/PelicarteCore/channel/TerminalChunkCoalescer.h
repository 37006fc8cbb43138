#pragma once

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace pelicarte {

// Bytes between a channel's producer task and the pane's render pump. When the pump falls
// behind the cap, the older undrained bytes are sacrificed and the newest kept.
class TerminalChunkCoalescer {
public:
    static constexpr std::int64_t defaultMaxPendingBytes = 16 * 1024 * 1024;

    struct Drained {
        QByteArray data;
        bool closed = false;
        bool overflowed = false;
    };

    explicit TerminalChunkCoalescer(std::int64_t maxPendingBytes = defaultMaxPendingBytes);
    TerminalChunkCoalescer(const TerminalChunkCoalescer&) = delete;
    TerminalChunkCoalescer& operator=(const TerminalChunkCoalescer&) = delete;

    void append(const QByteArray& chunk);
    // Waits at most limit for a drain to make room for chunkBytes beside the pending bytes; true
    // when they fit (a chunk larger than the cap never waits).
    bool waitForRoom(std::int64_t chunkBytes, std::chrono::milliseconds limit);
    void finish();
    // At most maxBytes (negative counts as 0); reports and clears the overflow flag.
    Drained drain(std::int64_t maxBytes);
    std::int64_t totalOverflowCount() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_drained;
    // The chunks as they came, oldest first, and their total size: an append never moves the
    // bytes already pending, which a single buffer drained from its front did on every append.
    std::deque<QByteArray> m_pending;
    std::int64_t m_pendingBytes = 0;
    bool m_finished = false;
    bool m_overflowedSinceLastReport = false;
    std::int64_t m_overflowCount = 0;
    const std::int64_t m_maxPendingBytes;
};

} // namespace pelicarte
