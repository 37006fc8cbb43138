#pragma once

namespace pelicarte::ReadingStructuredInputs {

enum class NotReadyDecision { loading, rawFallback };

struct Facts {
    bool isClaude = false;
    bool conversationIdResolved = false;
    bool hasWorkingDir = false;
    bool hasExactPath = false;
    bool agentKindKnown = false;
};

// Whether the session lacks what its transcript is found by.
bool areNotReady(const Facts& facts);

struct Progress {
    bool inputsNotReady = false;
    bool resolveAttempted = false;
    bool resolveWindowElapsed = false;
};

// Loading until a resolve attempt has been made and its window has passed, raw text after.
NotReadyDecision decideNotReady(const Progress& progress);

} // namespace pelicarte::ReadingStructuredInputs
