/*
 * Brings a pane back after its stream ends, by attaching again in a cancellable background loop.
 * The loop first asks whether the tmux session itself has ended, then repeats wait, per-server
 * slot and start() until a channel is up, a policy refuses or the session is gone. endReattachLoop
 * settles the state; after a failure with the session not known to be gone it may schedule a timer
 * that begins a new loop. m_autoReattachTask marks a running loop, and
 * m_awaitingConnectivityRecovery marks a pane that gave up but may still recover.
 */
#include "PelicarteKit/events/Sleeping.h"
#include "PelicarteKit/screens/pane/AutomatedReattachSerializer.h"
#include "PelicarteKit/screens/pane/ReattachJitter.h"
#include "PelicarteKit/screens/pane/TerminalSessionModel.h"

#include "PelicarteKit/servers/ServerConnectionsReading.h"

#include "PelicarteCore/concurrency/CancellingDeadline.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/diagnostics/TelemetryEvents.h"
#include "PelicarteCore/ssh/SSHError.h"

#include <cmath>

namespace pelicarte {

namespace {

const QString reconnectingMessage = QStringLiteral("Reconnecting to the server\u2026");
const QString reconnectCategory = QStringLiteral("reconnect");
// Long enough for a server that answers, short enough that a silent one still sees the
// reconnect's warning soon.
constexpr std::chrono::milliseconds endedSessionCheckDeadline{1500};

bool retriesPaused(const TerminalSessionServices& services, const QUuid& serverId) {
    return services.connections.authRetryPausedServerIds().get().contains(serverId);
}

} // namespace

// Returns true when a loop is running on return, whether it was started here or earlier, so
// repeated calls do not start a second one.
bool TerminalSessionModel::beginAutoReattachIfWarranted() {
    if (m_autoReattachTask)
        return true;
    if (!hasSessionIdentity() || !services() || retriesPaused(*services(), *m_liveTitleServerId))
        return false;
    // The request and the start time are taken now, not when the loop first runs, so the reconnect
    // policy measures elapsed time from this call.
    setAutoReattachTask(TaskHandle::start(
        [self = QPointer(this),
         request = restartOfHeldSession(false, TerminalAttachTrigger::autoReattach),
         startedAt = now()](CancellationToken token) -> QCoro::Task<void> {
            // The loop begins in a later turn, once the handle is stored.
            co_await cancellableSleep(std::chrono::nanoseconds(0), token);
            if (self)
                co_await self->reattachLoop(request, startedAt, token);
        }));
    return true;
}

QCoro::Task<void> TerminalSessionModel::reattachLoop(SessionStart request, QDateTime startedAt,
                                                     CancellationToken cancellation) {
    // The model can be destroyed during an await, so self and the token are checked after the
    // awaits before members are touched again. request lives in the coroutine and stays usable.
    const QPointer self(this);
    request.cancellation = cancellation;
    if (co_await sessionEndedWithStream(request, cancellation)) {
        if (!self || cancellation.isCancelled())
            co_return;
        // The dead channel is dropped before the failure is reported, so m_channel no longer
        // offers a stream that has ended.
        letGoOfEndedStream();
        handleStartFailure(std::make_exception_ptr(SSHError::sessionGone(request.sessionName)),
                           request);
        endReattachLoop(false, 0);
        co_return;
    }
    if (!self || cancellation.isCancelled())
        co_return;
    int attempts = 0;
    bool succeeded = false;
    for (;;) {
        const SessionReattachPolicy::Decision reattach = m_reattachPolicy.decide(attempts);
        const AutoReconnectPolicy::Decision reconnect =
            m_autoReconnectPolicy.decide(true, attempts, startedAt, now());
        // Both policies must agree to another round. The pause list is read again each time, since
        // retries for this server may have been paused during the last wait or attach.
        if (!reattach.shouldReattach || !reconnect.shouldReconnect || !services() ||
            retriesPaused(*services(), request.serverId))
            break;
        // The longer delay wins, so neither policy is undercut. With 1000 and 4000 the base is
        // 4000 and the jitter is drawn with 1000; a delay of 0 gets no jitter and stays immediate.
        qint64 delayMs = std::max(reattach.delayMs, reconnect.delayMs);
        if (delayMs >= 1)
            delayMs += m_dependencies.jitter->draw(delayMs / 4);
        // Keys that did not reach the server keep their warning up through the loop.
        if (!m_warnedKeystrokeDropThisEpisode)
            setChannelWarning(reconnectingMessage);
        m_startupError.set(std::nullopt);
        // A child token lets serverAnswered() cut this wait short without cancelling the loop.
        const CancellationToken backoff = cancellation.child();
        m_reattachBackoff = backoff;
        try {
            co_await m_dependencies.sleep->sleep(std::chrono::milliseconds(delayMs), backoff);
        } catch (const CancellationError&) {
            // Woken early by the server answering, unless the loop itself was cancelled.
        }
        if (!self || cancellation.isCancelled())
            co_return;
        // Cleared before the attach, so an answer from the server during start() has no wait left
        // to cancel.
        m_reattachBackoff.reset();
        // Automated attaches to one server take turns here. The slot must be released after the
        // wait even if the model is gone by then, which is why the server id comes from request
        // and not from a member.
        co_await AutomatedReattachSerializer::shared().acquire(request.serverId);
        if (!self || cancellation.isCancelled()) {
            AutomatedReattachSerializer::shared().release(request.serverId);
            co_return;
        }
        if (const TerminalSessionServices* const held = services())
            co_await start(request, *held);
        // Released before self is checked, so a model destroyed during the attach does not keep
        // the server's slot.
        AutomatedReattachSerializer::shared().release(request.serverId);
        if (!self || cancellation.isCancelled())
            co_return;
        // The result is read from the model's state: a channel with no startup error counts as
        // success.
        if (m_channel && !m_startupError.get()) {
            succeeded = true;
            break;
        }
        // Waiting cannot bring back a session the server no longer has, so the remaining attempts
        // are skipped.
        if (m_lastAttachSessionGone)
            break;
        ++attempts;
    }
    if (!self || cancellation.isCancelled())
        co_return;
    endReattachLoop(succeeded, attempts);
}

// True only when tmux answered that the session does not exist. A missing service or channel, a
// network drop, a timeout or an error gives false, and the loop goes on to reconnect.
QCoro::Task<bool> TerminalSessionModel::sessionEndedWithStream(const SessionStart& request,
                                                               CancellationToken cancellation) {
    // A stream the link did not cut ended while its connection still answers: a session that
    // ended with it is told at once, not after a reconnect's wait and attach.
    const std::shared_ptr<TmuxService> tmux = m_liveTmuxService;
    if (!tmux || !m_channel || m_channel->terminalCloseReason() == TerminalCloseReason::networkDrop)
        co_return false;
    // The deadline acts on a child token, so running out of time ends this check and not the loop.
    // The local shared_ptr keeps the service alive meanwhile.
    const CancellationToken check = cancellation.child();
    const CancellingDeadline deadline(check, endedSessionCheckDeadline);
    try {
        co_return !co_await tmux->sessionExists(request.sessionName, request.socketName, check);
    } catch (...) {
        // Unknown: the reconnect finds out.
        co_return false;
    }
}

void TerminalSessionModel::letGoOfEndedStream() {
    // m_channel is emptied before the close starts, so input sent meanwhile gets the no-connection
    // warning instead of going to a closing channel.
    const std::shared_ptr<SSHTerminalChannel> ended = std::exchange(m_channel, nullptr);
    m_liveTmuxService.reset();
    m_liveConnection.reset();
    if (ended)
        closeInBackground(ended);
}

void TerminalSessionModel::endReattachLoop(bool succeeded, int attempts) {
    // Must come first: the re-arm policy below is told whether a loop is running, and would
    // otherwise see this one.
    setAutoReattachTask(std::nullopt);
    // The loop's warning goes with it: keys typed from now on are reported afresh.
    if (m_channelWarning.get())
        m_channelWarning.set(std::nullopt);
    m_warnedKeystrokeDropThisEpisode = false;
    if (succeeded) {
        // Success returns the re-arm count to 0, so a later outage starts with a full allowance.
        m_awaitingConnectivityRecovery = false;
        cancelPeriodicRearm();
        m_periodicRecoveryRearmsScheduled = 0;
        return;
    }
    m_connectionEnded.set(true);
    const QString sessionName = *m_liveTitleSessionName;
    log().warning(reconnectCategory,
                  QStringLiteral("Auto-reattach gave up for '%1' after %2 attempt(s)")
                          .arg(sessionName)
                          .arg(attempts) +
                      (m_lastAttachSessionGone
                           ? QStringLiteral(" \u2014 the session itself is gone on the server.")
                           : QStringLiteral(" \u2014 budget exhausted without recovering.")));
    TelemetryEvents::emitLine(
        FleetEventType::reconnectGaveUp, reconnectCategory,
        {{QStringLiteral("session"), sessionName},
         {QStringLiteral("server"), m_liveTitleServerId->toString(QUuid::WithoutBraces).toUpper()},
         {QStringLiteral("attempts"), QString::number(attempts)},
         {QStringLiteral("session_gone"),
          m_lastAttachSessionGone ? QStringLiteral("true") : QStringLiteral("false")}},
        log());
    if (m_lastAttachSessionGone) {
        m_awaitingConnectivityRecovery = false;
        cancelPeriodicRearm();
        m_periodicRecoveryRearmsScheduled = 0;
    } else {
        // Set before scheduling because the policy reads it. The count is left as it is, so
        // re-arms add up over successive failed loops.
        m_awaitingConnectivityRecovery = true;
        schedulePeriodicRecoveryRearmIfNeeded();
    }
}

// Starts a fresh loop if the recovery policy allows it, given the time of the last re-arm. The
// ended state is cleared first and put back if no loop could begin.
void TerminalSessionModel::reArmAfterRecoveryTrigger() {
    if (!m_recoveryPolicy
             .decide(m_awaitingConnectivityRecovery, hasSessionIdentity(),
                     m_autoReattachTask.has_value(), m_lastReArmAt, now())
             .shouldReArm)
        return;
    cancelPeriodicRearm();
    m_lastReArmAt = now();
    m_connectionEnded.set(false);
    m_startupError.set(std::nullopt);
    m_awaitingConnectivityRecovery = false;
    if (!beginAutoReattachIfWarranted())
        m_connectionEnded.set(true);
}

// Ends the current wait early so that the next attach happens at once; without a wait in progress
// it does nothing.
void TerminalSessionModel::serverAnswered() {
    if (m_reattachBackoff)
        m_reattachBackoff->cancel();
}

void TerminalSessionModel::schedulePeriodicRecoveryRearmIfNeeded() {
    const PeriodicRecoveryRearmPolicy::Decision decision = m_periodicRecoveryRearmPolicy.decide(
        m_awaitingConnectivityRecovery, m_lastAttachSessionGone, hasSessionIdentity(),
        m_autoReattachTask.has_value(), m_periodicRecoveryRearmTask.has_value(),
        m_periodicRecoveryRearmsScheduled);
    if (!decision.shouldSchedule)
        return;
    // Counted when scheduled, not when fired, so a timer cancelled before it runs has still used
    // one.
    ++m_periodicRecoveryRearmsScheduled;
    // The policy gives seconds as a fraction: 2.5 becomes 2500000000 nanoseconds.
    m_periodicRecoveryRearmTask =
        startDelayed(std::chrono::nanoseconds(std::llround(decision.delaySeconds * 1e9)), false,
                     [](TerminalSessionModel& model, CancellationToken) -> QCoro::Task<void> {
                         // The timer drops its own handle first, because the re-arm calls
                         // cancelPeriodicRearm() and would otherwise do so with this running task
                         // still stored.
                         model.m_periodicRecoveryRearmTask.reset();
                         model.reArmAfterRecoveryTrigger();
                         co_return;
                     });
}

QCoro::Task<void> TerminalSessionModel::detach() {
    // Closing the channel ends the tmux client; typed detach keys would reach the program when
    // the session uses another prefix.
    if (!m_channel)
        setChannelWarning(noLiveConnectionMessage());
    // Runs with or without a channel; the warning above does not stop the teardown.
    tearDown();
    co_return;
}

} // namespace pelicarte
