#pragma once

#include <QList>

namespace pelicarte {

// Whether and when the terminal pane tries another automatic reattach.
struct SessionReattachPolicy {
    struct Decision {
        bool shouldReattach;
        int delayMs;
        bool operator==(const Decision&) const = default;
    };

    int maxAutoAttempts;
    QList<int> backoffsMs;

    Decision decide(int attemptsAlreadyMade) const;
};

} // namespace pelicarte
