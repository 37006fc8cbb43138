/*
 * Holds a backlog of bytes as a queue of chunks between a producer and a drain. An append that
 * would pass the cap drops the whole backlog first, and waitForRoom lets the producer give a drain
 * time to prevent that. Each drain also reports whether the stream has finished and whether bytes
 * were lost since the last one. One mutex guards it all, and the byte total must match the queued
 * chunks.
 */
#include "PelicarteCore/channel/TerminalChunkCoalescer.h"

#include <algorithm>
#include <utility>

namespace pelicarte {

TerminalChunkCoalescer::TerminalChunkCoalescer(std::int64_t maxPendingBytes)
    : m_maxPendingBytes(maxPendingBytes) {}

void TerminalChunkCoalescer::append(const QByteArray& chunk) {
    const std::lock_guard guard(m_lock);
    // With a cap of 10 and 8 bytes pending, a chunk of 5 drops the 8 and stays alone; a chunk of
    // 12 keeps only its last 10 bytes.
    if (m_pendingBytes + chunk.size() > m_maxPendingBytes) {
        m_pending.clear();
        m_pendingBytes = 0;
        m_overflowedSinceLastReport = true;
        ++m_overflowCount;
    }
    if (chunk.isEmpty())
        return;
    m_pending.push_back(chunk.size() > m_maxPendingBytes
                            ? chunk.right(qsizetype(std::max<std::int64_t>(m_maxPendingBytes, 0)))
                            : chunk);
    m_pendingBytes += m_pending.back().size();
}

bool TerminalChunkCoalescer::waitForRoom(std::int64_t chunkBytes,
                                         std::chrono::milliseconds limit) {
    std::unique_lock lock(m_lock);
    // The room is not reserved: another append may take it once the lock is released.
    return m_drained.wait_for(lock, limit, [&] {
        // An oversized chunk could never fit, so the second test spares it a wait that would run
        // to the limit.
        return m_pendingBytes + chunkBytes <= m_maxPendingBytes || chunkBytes > m_maxPendingBytes;
    });
}

void TerminalChunkCoalescer::finish() {
    const std::lock_guard guard(m_lock);
    m_finished = true;
}

TerminalChunkCoalescer::Drained TerminalChunkCoalescer::drain(std::int64_t maxBytes) {
    const std::lock_guard guard(m_lock);
    // Bounded by the pending total, so the loop below finds a front chunk as long as room is left.
    qsizetype room = qsizetype(std::min(std::max<std::int64_t>(maxBytes, 0), m_pendingBytes));
    Drained result;
    // A single whole chunk goes out shared, without a copy.
    if (!m_pending.empty() && m_pending.front().size() == room) {
        result.data = std::move(m_pending.front());
        m_pending.pop_front();
        room = 0;
    } else {
        result.data.reserve(room);
    }
    while (room > 0) {
        QByteArray& front = m_pending.front();
        if (front.size() <= room) {
            result.data.append(front);
            room -= front.size();
            m_pending.pop_front();
        } else {
            // With chunks of 4 and 6 bytes and room for 7, the 4 go whole, then 3 of the 6, and 3
            // stay pending.
            result.data.append(front.constData(), room);
            front.remove(0, room);
            room = 0;
        }
    }
    m_pendingBytes -= result.data.size();
    // This can be true while bytes are still pending, so a reader that wants them all must go on
    // draining.
    result.closed = m_finished;
    result.overflowed = std::exchange(m_overflowedSinceLastReport, false);
    m_drained.notify_all();
    return result;
}

std::int64_t TerminalChunkCoalescer::totalOverflowCount() const {
    const std::lock_guard guard(m_lock);
    return m_overflowCount;
}

} // namespace pelicarte
