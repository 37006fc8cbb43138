/*
 * Copies the terminal's text into a snapshot and runs searches in the view. The snapshot carries
 * the revision it was taken at and a search names a revision too, so a search based on an older
 * copy is turned down once the buffer has changed.
 */
#include "PelicarteKit/pane/TerminalSessionModel.h"

#include "Kestrix/view/TerminalView.h"

namespace pelicarte {

TerminalBufferSnapshot TerminalSessionModel::terminalBufferSnapshot() {
    const quint64 revision = m_liveTerminalBufferRevision;
    if (m_cachedTerminalBufferSnapshot && m_cachedTerminalBufferSnapshot->revision == revision)
        return *m_cachedTerminalBufferSnapshot;
    TerminalBufferSnapshot snapshot{revision, {}};
    if (kestrix::TerminalView* const view = terminalView()) {
        // Written in place: a large buffer costs one fresh allocation per revision, not two.
        const kestrix::Terminal& terminal = view->terminal();
        const auto kind = kestrix::Terminal::BufferKind::active;
        // The string is sized first and left unfilled, so the length asked for and the text
        // written must describe the same buffer kind.
        snapshot.text = QString(qsizetype(terminal.bufferUtf16Length(kind)), Qt::Uninitialized);
        terminal.writeBufferAsUtf16(kind, reinterpret_cast<char16_t*>(snapshot.text.data()));
    }
    m_cachedTerminalBufferSnapshot = snapshot;
    return snapshot;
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
    // With the live revision at 8, a search made for revision 7 finds nothing and also clears the
    // earlier search, as an empty text does.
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
