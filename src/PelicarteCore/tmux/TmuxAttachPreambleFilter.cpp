#include "PelicarteCore/tmux/TmuxAttachPreambleFilter.h"

#include <utility>

namespace pelicarte {

// An operating-system command no terminal acts on; printf writes the escape bytes that the echo
// of the typed line spells as backslash sequences.
QByteArray TmuxAttachPreambleFilter::marker() {
    return QByteArrayLiteral("\x1b]7770;pelicarte-attach\x07");
}

QString TmuxAttachPreambleFilter::markerCommand() {
    return QStringLiteral("printf '\\033]7770;pelicarte-attach\\007'");
}

QByteArray TmuxAttachPreambleFilter::pass(const QByteArray& chunk) {
    if (m_passing) {
        // Once tmux has drawn, output passes without being scanned.
        if (!m_draw.drew())
            m_draw.ingest(chunk);
        return chunk;
    }
    m_held += chunk;
    const qsizetype at = m_held.indexOf(marker());
    if (at >= 0) {
        m_passing = true;
        const QByteArray after = std::exchange(m_held, {}).mid(at + marker().size());
        m_draw.ingest(after);
        return after;
    }
    if (m_held.size() > heldLimit)
        return release();
    return {};
}

QByteArray TmuxAttachPreambleFilter::release() {
    m_gaveUp = !m_passing;
    m_passing = true;
    return std::exchange(m_held, {});
}

bool TmuxAttachPreambleFilter::drew() const {
    return m_gaveUp || m_draw.drew();
}

} // namespace pelicarte
