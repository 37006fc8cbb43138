/*
 * Keeps a running terminal session usable: it sends the renderer's size to the remote channel and
 * restarts the attachment when a refresh is asked for, when duplicate status bars show up in the
 * scrollback, or when render output overflows its cap. All three repairs build their request with
 * restartOfHeldSession, from the session identity the model holds, and hand it to start(). These
 * coroutines can outlive the model, so after a wait they test a QPointer to it, and where needed
 * the attach generation or the services, before going on.
 */
#include "PelicarteKit/screens/pane/TerminalSessionModel.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/status/ActivityLines.h"

#include <cmath>

namespace pelicarte {

namespace {

constexpr int displayHealCaptureLines = 400;
const QString navCategory = QStringLiteral("nav");
const QString applySkippedMessage =
    QStringLiteral("size: apply skipped \u2014 no renderer size yet");

} // namespace

void TerminalSessionModel::resize(int columns, int rows) {
    if (!m_channel)
        return;
    // The lambda captures nothing and takes the channel as a parameter, so the coroutine frame
    // owns its own shared_ptr: the resize can finish after m_channel is replaced or the model is
    // gone.
    [](std::shared_ptr<SSHTerminalChannel> channel, int c, int r) -> QCoro::Task<void> {
        try {
            co_await channel->resize(c, r);
        } catch (...) {
            // The next size change or attach sends the size again.
        }
    }(m_channel, columns, rows);
}

void TerminalSessionModel::noteRendererSize(int cols, int rows) {
    if (cols < 1 || rows < 1)
        return;
    // Stored even when a channel is open, because applyRendererSizeToChannel falls back on it
    // after a later attach if the delegate has no size to give.
    m_lastReportedRendererSize = std::pair(cols, rows);
    if (m_channel) {
        resize(cols, rows);
        return;
    }
    log().info(navCategory,
               QStringLiteral("size: renderer reported %1x%2 before channel \u2014 stashed for "
                              "replay")
                   .arg(cols)
                   .arg(rows));
}

void TerminalSessionModel::applyRendererSizeToChannel() {
    if (!m_channel)
        return;
    std::optional<std::pair<int, int>> size;
    if (m_terminalDelegate)
        size = m_terminalDelegate->currentTerminalSize();
    // The delegate's size wins over the stashed one: with 120x40 from the delegate and 90x30
    // stashed, 120x40 is sent.
    if (!size)
        size = m_lastReportedRendererSize;
    if (!size || size->first < 1 || size->second < 1) {
        log().info(navCategory, applySkippedMessage);
        return;
    }
    log().info(
        navCategory,
        QStringLiteral("size: applying %1x%2 to channel").arg(size->first).arg(size->second));
    resize(size->first, size->second);
}

std::optional<TerminalRefreshPlan> TerminalSessionModel::refreshPlan() const {
    // Must come first: server id and session name are dereferenced below, while the socket name
    // may be absent.
    if (!hasSessionIdentity())
        return std::nullopt;
    return TerminalRefreshPlan{*m_liveTitleServerId, *m_liveTitleSessionName,
                               m_liveTitleSocketName};
}

QCoro::Task<void> TerminalSessionModel::refresh(TerminalSessionServices services,
                                                std::uint64_t refreshGeneration) {
    // A refresh meant for an attach since replaced does nothing, nor does one that arrives while
    // another is running.
    if (!m_attachGate.isCurrent(refreshGeneration) || m_manualRefreshInProgress)
        co_return;
    m_manualRefreshInProgress = true;
    const std::optional<TerminalRefreshPlan> plan = refreshPlan();
    if (!plan) {
        m_manualRefreshInProgress = false;
        co_return;
    }
    const QPointer self(this);
    const QPointer<const StatusSamplingReading> alive(&services.sampling);
    const std::shared_ptr<SSHTerminalChannel> old = tearDownLocalState();
    // The screen is wiped before the wait, so a slow close does not leave stale text in view.
    feedRenderer(TerminalRefreshPlan::clearDisplayBytes(), std::nullopt, false);
    if (old)
        co_await old->close();
    if (!self)
        co_return;
    // A newer attach made during the close wins. The services are references, so they are used
    // only while the sampling object that lives and goes with them still exists.
    if (m_attachGate.isCurrent(refreshGeneration) && alive) {
        // Named: a braced temporary inside co_await is destroyed twice by this compiler.
        const SessionStart restart =
            restartOfHeldSession(false, TerminalAttachTrigger::manualRefresh);
        co_await start(restart, services);
    }
    if (self)
        m_manualRefreshInProgress = false;
}

// Needs a held identity, since the id and name are dereferenced untested; callers establish that
// first through hasSessionIdentity() or refreshPlan().
TerminalSessionModel::SessionStart
TerminalSessionModel::restartOfHeldSession(bool forceCleanRepaint,
                                           TerminalAttachTrigger trigger) const {
    return {*m_liveTitleServerId,
            *m_liveTitleSessionName,
            m_liveTitleSocketName,
            forceCleanRepaint,
            trigger,
            {}};
}

QCoro::Task<void> TerminalSessionModel::checkAndAutoHealDisplay(CancellationToken cancellation) {
    if (!m_channel || !hasSessionIdentity() || !services() || !m_liveTmuxService)
        co_return;
    const QPointer self(this);
    // A reference of its own, because a new start resets m_liveTmuxService while the capture may
    // still be waiting.
    const std::shared_ptr<TmuxService> tmux = m_liveTmuxService;
    QString text;
    try {
        text = co_await tmux->captureScrollbackPlain(*m_liveTitleSessionName, m_liveTitleSocketName,
                                                     displayHealCaptureLines, cancellation);
    } catch (...) {
    }
    // A capture that failed leaves text empty and still goes on to the policy; a cancelled check
    // ends here.
    if (!self || cancellation.isCancelled())
        co_return;
    const bool artifact = SessionStatus::scrollbackHasDuplicateStatusBar(text);
    if (!m_displaySelfHealPolicy.decide(artifact, now(), m_lastDisplayAutoHealAt).shouldRepair)
        co_return;
    m_lastDisplayAutoHealAt = now();
    log().info(QStringLiteral("FixDisplay"),
               QStringLiteral("Auto-healing duplicate status bars \u2014 running clean repaint "
                              "without the user pressing Fix display."));
    // The repair's own start cancels this check's task: it runs on a token of its own.
    const SessionStart repair = restartOfHeldSession(true, TerminalAttachTrigger::displaySelfHeal);
    if (const TerminalSessionServices* const held = services())
        co_await start(repair, *held);
}

// Returns true only when this call sets off the recovery at once. While a deferred one is waiting,
// further overflows return early, without a log entry or a second task, so a burst leads to one
// repair.
bool TerminalSessionModel::handleTerminalBacklogOverflow(std::int64_t totalOverflows) {
    if (m_deferredOverflowRecoveryTask)
        return false;
    log().warning(QStringLiteral("terminal"),
                  QStringLiteral("Render backlog overflowed its cap (episode %1) \u2014 dropped "
                                 "stale terminal output; recovering with a clean repaint.")
                      .arg(totalOverflows));
    const OverflowRecoveryPolicy::Verdict verdict =
        OverflowRecoveryPolicy::decide(now(), m_lastOverflowRecoveryAt);
    if (std::holds_alternative<OverflowRecoveryPolicy::RecoverNow>(verdict)) {
        performOverflowRecovery();
        return true;
    }
    // A negative delay is raised to 0 before the conversion to whole nanoseconds: 0.25 s becomes
    // 250,000,000.
    const double seconds =
        std::max(std::get<OverflowRecoveryPolicy::DeferBy>(verdict).seconds, 0.0);
    m_deferredOverflowRecoveryTask =
        startDelayed(std::chrono::nanoseconds(std::llround(seconds * 1e9)), false,
                     [](TerminalSessionModel& model, CancellationToken) -> QCoro::Task<void> {
                         // Cleared first: as long as this handle is set,
                         // handleTerminalBacklogOverflow turns new overflows away.
                         model.m_deferredOverflowRecoveryTask.reset();
                         model.performOverflowRecovery();
                         co_return;
                     });
    return false;
}

void TerminalSessionModel::performOverflowRecovery() {
    if (!hasSessionIdentity() || !services())
        return;
    // Stamped after the guard, so a call without a session or services does not count as a
    // recovery when the policy next reads this time.
    m_lastOverflowRecoveryAt = now();
    // A task of its own, so the pump that overflowed finishes its step first.
    TaskHandle::start(
        [self = QPointer(this), services = *services(), alive = m_servicesAlive,
         request = restartOfHeldSession(true, TerminalAttachTrigger::overflowRecovery)](
            CancellationToken token) -> QCoro::Task<void> {
            co_await cancellableSleep(std::chrono::nanoseconds(0), token);
            if (self && alive)
                co_await self->start(request, services);
        });
}

} // namespace pelicarte
