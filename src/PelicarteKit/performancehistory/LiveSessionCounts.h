#pragma once

#include <QtGlobal>

namespace pelicarte {

// The model's live session counts that the performance history records and its tiles show.
struct LiveSessionCounts {
    // The "needs you" list: each session counted once.
    qint64 waitingForYou = 0;
    qint64 inProgress = 0;
    qint64 broken = 0;
    qint64 detached = 0;
    qint64 starred = 0;
    qint64 totalSessions = 0;
};

} // namespace pelicarte
