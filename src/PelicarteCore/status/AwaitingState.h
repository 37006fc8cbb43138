#pragma once

namespace pelicarte {

// The screen classifier's verdict for a pane. Callers pass it as an optional: absent means the
// pane was not classified.
enum class AwaitingState {
    agentBusy,
    agentAwaitingDecision,
    agentReady,
    agentReadyUserTyping,
    shellAfterAgent,
};

} // namespace pelicarte
