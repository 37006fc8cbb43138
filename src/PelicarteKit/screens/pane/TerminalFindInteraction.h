#pragma once

#include "PelicarteKit/screens/pane/TerminalBufferSnapshot.h"
#include "PelicarteKit/sessionrows/SessionScrollbackSnapshot.h"

#include "PelicarteCore/status/InPaneFind.h"

#include <cstdint>

namespace pelicarte {

class TerminalFindSearchDriving;

// The find bar's search state: how many matches the snapshot holds, which is current, and the
// revision they were counted at.
struct TerminalFindInteraction {
    InPaneFind::MatchCursor cursor{0};
    std::uint64_t snapshotRevision = 0;

    static QString trimmed(const QString& query) { return query.trimmed(); }

    // Counts afresh, makes the first match current and has the emulator reveal it.
    void recompute(const QString& query, const TerminalBufferSnapshot& snapshot,
                   TerminalFindSearchDriving& search);
    // Steps when the emulator found the next (previous) occurrence at the counted revision.
    void goToNext(const QString& query, TerminalFindSearchDriving& search);
    void goToPrevious(const QString& query, TerminalFindSearchDriving& search);

    static QList<SessionScrollbackSnapshot>
    matchingOtherSessions(const QString& query, const QList<SessionScrollbackSnapshot>& snapshots);

    bool operator==(const TerminalFindInteraction&) const = default;
};

} // namespace pelicarte
