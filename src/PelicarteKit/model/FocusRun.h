#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

namespace pelicarte {

// The focus run's marks, keyed by session id; memory only, and a session that stops needing the
// user loses its marks at the next ordering.
struct FocusRun {
    QHash<QString, QDateTime> snoozedUntil;
    QHash<QString, qint64> hiddenAtFingerprint;
    QHash<QString, qint64> skipSequence;
    QHash<QString, qint64> skipFingerprint;
    qint64 skipCounter = 0;
    // The ids of the sessions that needed the user when the cached order was worked out.
    QSet<QString> lastComputedOrderKeys;
};

} // namespace pelicarte
