#pragma once

#include "PelicarteCore/status/AwaitingState.h"

#include <QString>

#include <optional>

namespace pelicarte {

// Whether to resume, in place, an agent that died or stopped at a usage limit.
struct DeadAgentAutoResumePolicy {
    enum class Trigger { deadShell, rateLimited };

    struct Decision {
        bool shouldResume;
        int delayMs;
        bool operator==(const Decision&) const = default;
    };

    int delayMs;
    int maxAttempts;

    Decision decide(bool autoResumeEnabled, const std::optional<QString>& conversationId,
                    bool alreadyAutoResumed, bool attachedToFocusedSession,
                    int attemptsSoFar) const;

    static bool isStillStuck(Trigger trigger, const std::optional<AwaitingState>& currentState);
    // An absent state is neither stuck nor recovered.
    static bool didRecover(Trigger trigger, const std::optional<AwaitingState>& postAttemptState);

    static QString triggerText(Trigger trigger);
    static std::optional<Trigger> triggerFromText(const QString& text);
};

} // namespace pelicarte
