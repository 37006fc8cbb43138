#include "PelicarteCore/status/SessionActivityNotifier.h"

namespace pelicarte {

namespace {

double secondsBetween(const QDateTime& from, const QDateTime& to) {
    return static_cast<double>(from.msecsTo(to)) / 1000.0;
}

bool isTurnState(std::optional<AwaitingState> state) {
    return state == AwaitingState::agentBusy || state == AwaitingState::agentAwaitingDecision;
}

} // namespace

QList<SessionActivityNotifier::Event>
SessionActivityNotifier::step(Memory& memory, std::optional<AwaitingState> newState,
                              const QString& outputSignature, const QDateTime& now) const {
    QList<Event> events;
    if (!newState)
        return events;
    const bool sameScreen = memory.lastSignature == outputSignature;
    if (*newState == AwaitingState::agentReady) {
        stepReady(memory, sameScreen, now, events);
    } else {
        memory.pendingReadyFromActive = false;
    }
    if (*newState == AwaitingState::agentBusy)
        stepBusy(memory, outputSignature, now, events);
    else
        leaveBusyStretch(memory, *newState, events);
    memory.lastSignature = outputSignature;
    memory.lastState = newState;
    return events;
}

void SessionActivityNotifier::stepReady(Memory& memory, bool sameScreen, const QDateTime& now,
                                        QList<Event>& events) const {
    if (!isTurnState(memory.lastState) && !memory.pendingReadyFromActive)
        return;
    if (sameScreen) {
        const bool debounced = memory.lastReadyNotifiedAt &&
                               secondsBetween(*memory.lastReadyNotifiedAt, now) < readyDebounce;
        if (!debounced) {
            events.append(Event::becameReady);
            memory.lastReadyNotifiedAt = now;
        }
    }
    memory.pendingReadyFromActive = !sameScreen;
}

void SessionActivityNotifier::stepBusy(Memory& memory, const QString& outputSignature,
                                       const QDateTime& now, QList<Event>& events) const {
    if (memory.busySignature == outputSignature) {
        const bool longEnough = memory.busyUnchangedSince &&
                                secondsBetween(*memory.busyUnchangedSince, now) >= stuckThreshold;
        if (longEnough && !memory.stuckNotified) {
            events.append(Event::becameStuck);
            memory.stuckNotified = true;
        }
    } else {
        memory.busySignature = outputSignature;
        memory.busyUnchangedSince = now;
        memory.stuckNotified = false;
    }
    memory.agentExitedNotified = false;
    memory.awaitingDecisionNotified = false;
}

void SessionActivityNotifier::leaveBusyStretch(Memory& memory, AwaitingState newState,
                                               QList<Event>& events) {
    memory.busySignature.reset();
    memory.busyUnchangedSince.reset();
    memory.stuckNotified = false;
    switch (newState) {
    case AwaitingState::shellAfterAgent:
        if (memory.lastState && memory.lastState != AwaitingState::shellAfterAgent &&
            !memory.agentExitedNotified) {
            events.append(Event::agentExited);
            memory.agentExitedNotified = true;
        }
        memory.awaitingDecisionNotified = false;
        break;
    case AwaitingState::agentAwaitingDecision:
        memory.agentExitedNotified = false;
        if ((memory.lastState == AwaitingState::agentBusy ||
             memory.lastState == AwaitingState::agentReady) &&
            !memory.awaitingDecisionNotified) {
            events.append(Event::becameAwaitingDecision);
            memory.awaitingDecisionNotified = true;
        }
        break;
    case AwaitingState::agentReady:
    case AwaitingState::agentReadyUserTyping:
    case AwaitingState::agentBusy:
        memory.agentExitedNotified = false;
        memory.awaitingDecisionNotified = false;
        break;
    }
}

} // namespace pelicarte
