#pragma once

#include <QDateTime>

namespace pelicarte {

// Whether the main window retries restoring the saved selection at launch.
struct LaunchRestoreRetryPolicy {
    int maxRetries;
    double maxTotalElapsed; // seconds, exclusive

    bool shouldRetry(int retriesAlreadyMade, const QDateTime& firstAttemptAt,
                     const QDateTime& now) const;
};

} // namespace pelicarte
