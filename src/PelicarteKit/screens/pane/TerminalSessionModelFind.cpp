#include "PelicarteKit/screens/pane/TerminalSessionModel.h"

#include "Kestrix/view/TerminalView.h"

namespace pelicarte {

TerminalBufferSnapshot TerminalSessionModel::terminalBufferSnapshot() {
    const quint64 revision = m_liveTerminalBufferRevision;
    if (m_cachedTerminalBufferSnapshot && m_cachedTerminalBufferSnapshot->revision == revision)
        return *m_cachedTerminalBufferSnapshot;
    TerminalBufferSnapshot snapshot{revision, {}};
    if (kestrix::TerminalView* const view = terminalView()) {
        // Written in place, into room for every cell, and a fresh allocation only when the room
        // of the text before the last is too small or still held; a second only to give back
        // room that the trimmed lines leave largely unused. Rows that did not change since the
        // last snapshot are copied from its text.
        const std::u16string_view previous(
            reinterpret_cast<const char16_t*>(m_terminalBufferRowsText.constData()),
            std::size_t(m_terminalBufferRowsText.size()));
        snapshot.text = std::exchange(m_spareTerminalBufferText, {});
        view->terminal().writeBufferAsUtf16(
            kestrix::Terminal::BufferKind::active, m_terminalBufferRows, previous,
            [&snapshot](std::size_t length) {
                snapshot.text.resize(qsizetype(length));
                return reinterpret_cast<char16_t*>(snapshot.text.data());
            });
        if (snapshot.text.capacity() - snapshot.text.size() > snapshot.text.size() / 8)
            snapshot.text.squeeze();
        m_spareTerminalBufferText = std::exchange(m_terminalBufferRowsText, snapshot.text);
    }
    m_cachedTerminalBufferSnapshot = snapshot;
    return snapshot;
}

void TerminalSessionModel::releaseTerminalBufferRows() {
    m_terminalBufferRowsText = QString();
    m_spareTerminalBufferText = QString();
    m_terminalBufferRows = {};
}

bool TerminalSessionModel::findNext(const QString& text, std::uint64_t revision) {
    return findInView(text, revision, true);
}

bool TerminalSessionModel::findPrevious(const QString& text, std::uint64_t revision) {
    return findInView(text, revision, false);
}

void TerminalSessionModel::clearSearch() {
    if (kestrix::TerminalView* const view = terminalView())
        view->clearSearch();
}

bool TerminalSessionModel::findInView(const QString& text, std::uint64_t revision, bool forward) {
    kestrix::TerminalView* const view = terminalView();
    if (view && !text.isEmpty() && revision == m_liveTerminalBufferRevision) {
        const std::string term = text.toStdString();
        const kestrix::SearchOptions options;
        return forward ? view->findNext(term, options, true)
                       : view->findPrevious(term, options, true);
    }
    clearSearch();
    return false;
}

} // namespace pelicarte
