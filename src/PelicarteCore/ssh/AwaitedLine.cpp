#include "PelicarteCore/ssh/AwaitedLine.h"

#include <algorithm>

namespace pelicarte {

AwaitedLine::AwaitedLine(QByteArray text) : m_text(std::move(text)) {}

bool AwaitedLine::take(QByteArrayView piece) {
    const qsizetype from = searchFrom(piece);
    if (from < 0 || !piece.sliced(from).contains('\n'))
        return false;
    m_textCame = false;
    m_carry.clear();
    return true;
}

qsizetype AwaitedLine::searchFrom(QByteArrayView piece) {
    if (m_textCame)
        return 0;
    const qsizetype keep = std::max<qsizetype>(m_text.size() - 1, 0);
    // Across the seam with the pieces before, then within this one.
    QByteArray seam = m_carry;
    seam.append(piece.first(std::min(piece.size(), keep)));
    if (const qsizetype at = seam.indexOf(m_text); at >= 0) {
        m_textCame = true;
        return at + m_text.size() - m_carry.size();
    }
    if (const qsizetype at = piece.indexOf(m_text); at >= 0) {
        m_textCame = true;
        return at + m_text.size();
    }
    m_carry = piece.size() >= keep ? piece.last(keep).toByteArray() : seam.right(keep);
    return -1;
}

} // namespace pelicarte
