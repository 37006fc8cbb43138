#pragma once

#include <QDateTime>
#include <QList>

namespace pelicarte {

// Whether and when a dropped terminal channel reconnects.
struct AutoReconnectPolicy {
    struct Decision {
        bool shouldReconnect;
        int delayMs;
        bool operator==(const Decision&) const = default;
    };

    int maxAttempts;
    QList<int> backoffsMs;
    double maxTotalElapsed; // seconds

    Decision decide(bool wasUnexpectedDrop, int attemptsAlreadyMade, const QDateTime& firstDropAt,
                    const QDateTime& now) const;
};

} // namespace pelicarte
