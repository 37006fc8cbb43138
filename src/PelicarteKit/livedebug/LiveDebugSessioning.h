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
    const Published<bool>& isActive() const { return m_isActive; }
    // Whole seconds until the session stops by itself; 0 while idle, never negative.
    const Published<qint64>& secondsRemaining() const { return m_secondsRemaining; }
    // The six-digit code support pairs with; empty while idle.
    const Published<QString>& pairingCode() const { return m_pairingCode; }

    // The random identifier of the running session; empty while idle.
    virtual QString sessionId() const = 0;

    // Starts a session with the identity service's session cookie as its token.
    virtual void start(QString sessionToken) = 0;
    // Ends a running or connecting session; does nothing otherwise.
    virtual void stop() = 0;
    // Sends the outcome while a session runs; drops it otherwise.
    virtual void sendMutationOutcome(const LiveDebugMutationOutcome& outcome) = 0;

protected:
    // Each publishes, also an unchanged value.
    void setActive(bool active) { m_isActive.set(active); }
    void setSecondsRemaining(qint64 seconds) { m_secondsRemaining.set(seconds); }
    void setPairingCode(QString code) { m_pairingCode.set(std::move(code)); }

private:
    Published<bool> m_isActive{this, false};
    Published<qint64> m_secondsRemaining{this, 0};
    Published<QString> m_pairingCode{this, QString()};
};

} // namespace pelicarte
