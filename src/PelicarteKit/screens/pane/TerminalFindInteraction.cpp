#include "PelicarteKit/screens/pane/TerminalFindInteraction.h"

#include "PelicarteKit/screens/pane/TerminalFindSearchDriving.h"

namespace pelicarte {

void TerminalFindInteraction::recompute(const QString& query,
                                        const TerminalBufferSnapshot& snapshot,
                                        TerminalFindSearchDriving& search) {
    const QString term = trimmed(query);
    const qsizetype count = InPaneFind::matchCount(snapshot.text, term);
    cursor = InPaneFind::MatchCursor(count);
    snapshotRevision = snapshot.revision;
    search.clearSearch();
    if (count >= 1)
        search.findNext(term, snapshot.revision);
}

void TerminalFindInteraction::goToNext(const QString& query, TerminalFindSearchDriving& search) {
    if (cursor.total() >= 1 && search.findNext(trimmed(query), snapshotRevision))
        cursor.next();
}

void TerminalFindInteraction::goToPrevious(const QString& query,
                                           TerminalFindSearchDriving& search) {
    if (cursor.total() >= 1 && search.findPrevious(trimmed(query), snapshotRevision))
        cursor.previous();
}

QList<SessionScrollbackSnapshot>
TerminalFindInteraction::matchingOtherSessions(const QString& query,
                                               const QList<SessionScrollbackSnapshot>& snapshots) {
    QList<InPaneFind::SessionText<SessionScrollbackSnapshot>> entries;
    entries.reserve(snapshots.size());
    for (const SessionScrollbackSnapshot& snapshot : snapshots)
        entries.append({snapshot, snapshot.capturedText});
    return InPaneFind::sessionsContaining(query, entries);
}

} // namespace pelicarte
