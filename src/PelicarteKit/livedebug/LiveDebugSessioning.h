#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/livedebug/LiveDebugSessionCallbacks.h"

#include "PelicarteCore/services/LiveDebugMutationOutcome.h"

#include <QObject>

namespace pelicarte {

// The live-debug session with support, as the application model drives it.
class LiveDebugSessioning : public QObject {
    Q_OBJECT

public:
    using Callbacks = LiveDebugSessionCallbacks;

    // True while a session with support runs; subscribers get the current value at once.
    Published<bool> isActive{this, false};
    // Whole seconds until the session stops by itself; 0 while idle, never negative.
    Published<qint64> secondsRemaining{this, 0};
    // The six-digit code support pairs with; empty while idle.
    Published<QString> pairingCode{this, QString()};

    // The random identifier of the running session; empty while idle.
    virtual QString sessionId() const = 0;

    // Starts a session with the identity service's session cookie as its token.
    virtual void start(QString sessionToken) = 0;
    // Ends a running or connecting session; does nothing otherwise.
    virtual void stop() = 0;
    // Sends the outcome while a session runs; drops it otherwise.
    virtual void sendMutationOutcome(const LiveDebugMutationOutcome& outcome) = 0;
};

} // namespace pelicarte
