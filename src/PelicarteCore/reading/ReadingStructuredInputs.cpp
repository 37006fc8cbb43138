/*
 * Two decisions on plain flags, without state: can the transcript be looked up yet, and if not,
 * wait or show raw text.
 */
#include "PelicarteCore/reading/ReadingStructuredInputs.h"

namespace pelicarte::ReadingStructuredInputs {

bool areNotReady(const Facts& facts) {
    if (!facts.agentKindKnown)
        return true;
    // For Claude a working directory or exact path does not help.
    if (facts.isClaude)
        return !facts.conversationIdResolved;
    return !facts.hasWorkingDir && !facts.hasExactPath;
}

NotReadyDecision decideNotReady(const Progress& progress) {
    if (!progress.inputsNotReady || (progress.resolveAttempted && progress.resolveWindowElapsed))
        return NotReadyDecision::rawFallback;
    return NotReadyDecision::loading;
}

} // namespace pelicarte::ReadingStructuredInputs
