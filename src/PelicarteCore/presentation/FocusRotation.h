#pragma once

#include <QDateTime>
#include <QHash>
#include <QStringList>

namespace pelicarte::FocusRotation {

// The focus run's marks per session key ("<SERVER-UUID>|<socket or nothing>|<session>").
// Fingerprints stand for a session's content: equal values mean it has not changed.
struct Inputs {
    // The eligible sessions, best first.
    QStringList orderedKeys;
    QHash<QString, QDateTime> snoozedUntil;
    QHash<QString, qint64> hiddenUntilChangedFingerprint;
    // The number of each session's latest skip; numbers grow with every skip.
    QHash<QString, qint64> skipSequence;
    QHash<QString, qint64> skipFingerprint;
    QHash<QString, qint64> currentFingerprint;
    QDateTime now;
};

// The keys the run offers: snoozed and hidden sessions left out, sessions skipped since their
// last change moved to the back in skip order, the rest in rank order.
QStringList order(const Inputs& inputs);

} // namespace pelicarte::FocusRotation
