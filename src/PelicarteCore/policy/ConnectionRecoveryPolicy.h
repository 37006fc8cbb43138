#pragma once

#include <QDateTime>

#include <optional>

namespace pelicarte {

// Whether a pane waiting for its connection re-arms its recovery when a trigger fires.
struct ConnectionRecoveryPolicy {
    struct Decision {
        bool shouldReArm;
        bool operator==(const Decision&) const = default;
    };

    double minReArmInterval; // seconds

    Decision decide(bool isAwaitingRecovery, bool hasSessionIdentity, bool aLoopAlreadyRunning,
                    const std::optional<QDateTime>& lastReArmAt, const QDateTime& now) const;
};

} // namespace pelicarte
