#include "PelicarteCore/channel/TerminalChunkCoalescer.h"

#include <algorithm>
#include <utility>

namespace pelicarte {

TerminalChunkCoalescer::TerminalChunkCoalescer(std::int64_t maxPendingBytes)
    : m_maxPendingBytes(maxPendingBytes) {}

void TerminalChunkCoalescer::append(const QByteArray& chunk) {
    const std::lock_guard guard(m_lock);
    if (m_pending.size() + chunk.size() > m_maxPendingBytes) {
        m_pending.clear();
        m_overflowedSinceLastReport = true;
        ++m_overflowCount;
    }
    if (chunk.size() > m_maxPendingBytes)
        m_pending = chunk.right(qsizetype(std::max<std::int64_t>(m_maxPendingBytes, 0)));
    else
        m_pending.append(chunk);
}

void TerminalChunkCoalescer::finish() {
    const std::lock_guard guard(m_lock);
    m_finished = true;
}

TerminalChunkCoalescer::Drained TerminalChunkCoalescer::drain(std::int64_t maxBytes) {
    const std::lock_guard guard(m_lock);
    const qsizetype limit = qsizetype(std::max<std::int64_t>(maxBytes, 0));
    Drained result;
    if (m_pending.size() <= limit) {
        result.data = std::exchange(m_pending, QByteArray());
    } else {
        result.data = m_pending.left(limit);
        m_pending.remove(0, limit);
    }
    result.closed = m_finished;
    result.overflowed = std::exchange(m_overflowedSinceLastReport, false);
    return result;
}

std::int64_t TerminalChunkCoalescer::totalOverflowCount() const {
    const std::lock_guard guard(m_lock);
    return m_overflowCount;
}

} // namespace pelicarte
