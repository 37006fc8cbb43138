#pragma once

#include <QList>

namespace pelicarte {

// Re-arms a waiting pane's recovery on a schedule whose last delay repeats without limit.
struct PeriodicRecoveryRearmPolicy {
    struct Decision {
        bool shouldSchedule;
        double delaySeconds;
        bool operator==(const Decision&) const = default;
    };

    QList<double> delayScheduleSeconds;

    Decision decide(bool isAwaitingRecovery, bool sessionIsGone, bool hasSessionIdentity,
                    bool aLoopAlreadyRunning, bool aTimerAlreadyPending,
                    int periodicRearmsAlreadyScheduled) const;
};

} // namespace pelicarte
