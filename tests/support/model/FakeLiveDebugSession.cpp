/*
 * Records each call in plain fields for a test to inspect. Starting and stopping leave the session
 * id alone: sessionId returns what the test put in runningSessionId.
 */
#include "support/model/FakeLiveDebugSession.h"

namespace pelicarte::testing {

FakeLiveDebugSession::FakeLiveDebugSession(Callbacks given) : callbacks(std::move(given)) {}

void FakeLiveDebugSession::start(QString sessionToken) {
    starts.append(sessionToken);
}

void FakeLiveDebugSession::stop() {
    ++stops;
}

void FakeLiveDebugSession::sendMutationOutcome(const LiveDebugMutationOutcome& outcome) {
    outcomes.append(outcome);
}

QString FakeLiveDebugSession::sessionId() const {
    return runningSessionId;
}

} // namespace pelicarte::testing
