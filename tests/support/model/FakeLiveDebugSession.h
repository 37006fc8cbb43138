#pragma once

#include "PelicarteKit/livedebug/LiveDebugSessioning.h"

#include <QStringList>

namespace pelicarte::testing {

// A live-debug session that only records what the model asks of it and keeps the callbacks the
// model built it with; a test publishes what a running session would.
class FakeLiveDebugSession final : public LiveDebugSessioning {
public:
    explicit FakeLiveDebugSession(Callbacks given);

    void start(QString sessionToken) override;
    void stop() override;
    void sendMutationOutcome(const LiveDebugMutationOutcome& outcome) override;
    QString sessionId() const override;

    using LiveDebugSessioning::setActive;
    using LiveDebugSessioning::setPairingCode;
    using LiveDebugSessioning::setSecondsRemaining;

    Callbacks callbacks;
    QString runningSessionId;
    QStringList starts;
    int stops = 0;
    QList<LiveDebugMutationOutcome> outcomes;
};

} // namespace pelicarte::testing
