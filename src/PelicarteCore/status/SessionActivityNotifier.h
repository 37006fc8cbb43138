#pragma once

#include "PelicarteCore/status/AwaitingState.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pelicarte {

// Turns one session's stream of classified samples into the moments worth telling the user: a
// turn ended, the agent got stuck, exited, or needs a decision. The caller keeps one Memory per
// session and passes the clock in.
struct SessionActivityNotifier {
    enum class Event { becameReady, becameStuck, agentExited, becameAwaitingDecision };

    struct Memory {
        std::optional<AwaitingState> lastState;
        std::optional<QString> busySignature;
        std::optional<QDateTime> busyUnchangedSince;
        bool stuckNotified = false;
        std::optional<QDateTime> lastReadyNotifiedAt;
        bool agentExitedNotified = false;
        bool awaitingDecisionNotified = false;
        std::optional<QString> lastSignature;
        // A turn ended while the screen still changed: the ready event waits for a still screen.
        bool pendingReadyFromActive = false;
        bool operator==(const Memory&) const = default;
    };

    // Seconds.
    double stuckThreshold = 90;
    double readyDebounce = 30;

    // At most one event per sample; a sample without a state leaves the memory untouched.
    QList<Event> step(Memory& memory, std::optional<AwaitingState> newState,
                      const QString& outputSignature, const QDateTime& now) const;

private:
    void stepReady(Memory& memory, bool sameScreen, const QDateTime& now,
                   QList<Event>& events) const;
    void stepBusy(Memory& memory, const QString& outputSignature, const QDateTime& now,
                  QList<Event>& events) const;
    static void leaveBusyStretch(Memory& memory, AwaitingState newState, QList<Event>& events);
};

} // namespace pelicarte
