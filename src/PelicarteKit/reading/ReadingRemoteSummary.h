#pragma once

#include <QDateTime>
#include <QString>

namespace pelicarte {

// What a session's readable overlay has done so far; kept for diagnostics and the
// remote-control state reply.
struct ReadingRemoteSummary {
    // "loading" from opening until a refresh completes, then the displayed content's kind name.
    QString contentKind;
    qint64 messageCount = 0;
    qint64 transcriptRecords = 0;
    // The last completed refresh kept earlier good content under a stale marker.
    bool staleGood = false;
    // Ticks, completed or timed out, since the summary was first made; reopening keeps them.
    qint64 renderTick = 0;
    // A refresh completed since the overlay was last opened.
    bool hasRendered = false;
    QDateTime lastTickAt;

    bool operator==(const ReadingRemoteSummary&) const = default;
};

} // namespace pelicarte
