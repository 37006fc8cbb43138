/*
 * Decides whether to resume an agent and, from the screen state seen afterwards, whether that
 * worked. The caller keeps the attempt count and the already-resumed flag. The trigger has a text
 * form that can be read back.
 */
#include "PelicarteCore/policy/DeadAgentAutoResumePolicy.h"

namespace pelicarte {

DeadAgentAutoResumePolicy::Decision DeadAgentAutoResumePolicy::decide(
    bool autoResumeEnabled, const std::optional<QString>& conversationId, bool alreadyAutoResumed,
    bool attachedToFocusedSession, int attemptsSoFar) const {
    // One reason is enough to refuse. An empty conversation id counts as none, and maxAttempts 2
    // allows counts 0 and 1.
    if (!autoResumeEnabled || attachedToFocusedSession || !conversationId ||
        conversationId->isEmpty() || alreadyAutoResumed || attemptsSoFar >= maxAttempts)
        return {false, 0};
    return {true, delayMs};
}

bool DeadAgentAutoResumePolicy::isStillStuck(Trigger trigger,
                                             const std::optional<AwaitingState>& currentState) {
    if (currentState == AwaitingState::shellAfterAgent)
        return true;
    // A pending decision means stuck only after a usage limit; after a dead shell it shows an
    // agent running again.
    return trigger == Trigger::rateLimited && currentState == AwaitingState::agentAwaitingDecision;
}

bool DeadAgentAutoResumePolicy::didRecover(Trigger trigger,
                                           const std::optional<AwaitingState>& postAttemptState) {
    // The presence test is needed because isStillStuck returns false for an absent state.
    return postAttemptState && !isStillStuck(trigger, postAttemptState);
}

QString DeadAgentAutoResumePolicy::triggerText(Trigger trigger) {
    return trigger == Trigger::deadShell ? QStringLiteral("deadShell")
                                         : QStringLiteral("rateLimited");
}

std::optional<DeadAgentAutoResumePolicy::Trigger>
DeadAgentAutoResumePolicy::triggerFromText(const QString& text) {
    if (text == QLatin1String("deadShell"))
        return Trigger::deadShell;
    if (text == QLatin1String("rateLimited"))
        return Trigger::rateLimited;
    // Unknown text gives no trigger rather than a default; matching is case-sensitive.
    return std::nullopt;
}

} // namespace pelicarte
