/*
 * Keeps a short tail of the stream between calls, so a closing line split over several pieces is
 * still recognised when its line feed arrives.
 */
#include "PelicarteCore/ssh/ReplyEnd.h"

#include <algorithm>

namespace pelicarte {

ReplyEnd::ReplyEnd(QByteArray text) : m_text(std::move(text)) {}

bool ReplyEnd::take(QByteArrayView piece) {
    const qsizetype kept = m_text.size() + trailingBytes + 1;
    m_last.append(piece.last(std::min(piece.size(), kept)));
    m_last = m_last.right(kept);
    if (!m_last.endsWith('\n') || !m_last.contains(m_text))
        return false;
    m_last.clear();
    return true;
}

} // namespace pelicarte
