#pragma once

#include <QCoro/QCoroTask>

namespace pelicarte {

class LiveDebugSessioning;

// What the screens ask of live debug: its session, started and stopped, and the answer to the
// change support proposed.
class LiveDebugSupportAsking {
public:
    enum class LiveDebugStartOutcome { started, notSignedIn, notAuthorized };

    // The one session of the run, whose state the screens follow.
    virtual LiveDebugSessioning& liveDebug() const = 0;
    // Starts once the user is signed in and the owner confirmed.
    virtual QCoro::Task<LiveDebugStartOutcome> startLiveDebug() = 0;
    virtual void stopLiveDebug() = 0;
    // Approval asks the owner first and applies the change only when the same proposal still
    // waits.
    virtual QCoro::Task<void> approvePendingLiveDebugMutation() = 0;
    virtual void denyPendingLiveDebugMutation() = 0;

protected:
    ~LiveDebugSupportAsking() = default;
};

} // namespace pelicarte
