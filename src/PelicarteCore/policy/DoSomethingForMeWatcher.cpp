/*
 * Turns a stream of screen states into completed or needsReply events, with all state in the
 * caller's Memory. An event needs an armed watch, a busy state since arming and a change of state.
 */
#include "PelicarteCore/policy/DoSomethingForMeWatcher.h"

namespace pelicarte {

void DoSomethingForMeWatcher::arm(Memory& memory) const {
    memory.armed = true;
    memory.sawBusySinceArm = false;
}

std::optional<DoSomethingForMeWatcher::Event>
DoSomethingForMeWatcher::step(Memory& memory, const std::optional<AwaitingState>& newState) const {
    if (!newState)
        return std::nullopt;
    if (!memory.armed || *newState == AwaitingState::agentBusy) {
        if (memory.armed)
            memory.sawBusySinceArm = true;
        // Recorded even while unarmed, so a state already on screen when the watch is armed is no
        // change.
        memory.lastState = newState;
        return std::nullopt;
    }
    if (newState == memory.lastState)
        return std::nullopt;
    memory.lastState = newState;
    if (!memory.sawBusySinceArm)
        return std::nullopt;
    switch (*newState) {
    case AwaitingState::agentAwaitingDecision:
        return Event::needsReply;
    case AwaitingState::agentReady:
        // Another completion needs a new busy spell; needsReply keeps the flag, so ready right
        // after a decision still completes.
        memory.sawBusySinceArm = false;
        return Event::completed;
    default:
        return std::nullopt;
    }
}

} // namespace pelicarte
