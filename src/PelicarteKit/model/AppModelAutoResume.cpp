// Automatic in-place resume: an exited or rate-limited Claude agent nobody is looking at gets the
// resume launcher typed into its own session, a bounded number of times.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ConnectionLoops.h"
#include "PelicarteKit/model/Preferences.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/diagnostics/TelemetryEvents.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/tmux/ExternalTerminalLaunch.h"

#include <QPointer>

namespace pelicarte {

namespace {

const QString autoResumeCategory = QStringLiteral("auto-resume");
constexpr quint64 autoResumeVerificationWait = 9'000'000'000;

DeadAgentAutoResumePolicy::Trigger autoResumePolicyTrigger(AppModel::AutoResumeTrigger trigger) {
    return trigger == AppModel::AutoResumeTrigger::rateLimited
               ? DeadAgentAutoResumePolicy::Trigger::rateLimited
               : DeadAgentAutoResumePolicy::Trigger::deadShell;
}

QString autoResumeStateText(const std::optional<AwaitingState>& state) {
    if (!state)
        return QStringLiteral("nil");
    switch (*state) {
    case AwaitingState::agentBusy:
        return QStringLiteral("agentBusy");
    case AwaitingState::agentAwaitingDecision:
        return QStringLiteral("agentAwaitingDecision");
    case AwaitingState::agentReady:
        return QStringLiteral("agentReady");
    case AwaitingState::agentReadyUserTyping:
        return QStringLiteral("agentReadyUserTyping");
    case AwaitingState::shellAfterAgent:
        return QStringLiteral("shellAfterAgent");
    }
    return QStringLiteral("nil");
}

void autoResumeOutcomeLine(DiagnosticLog& log, const QString& sessionName, const QString& trigger,
                           const QString& outcome, const std::optional<QString>& postState) {
    TelemetryContext context{{QStringLiteral("session"), sessionName},
                             {QStringLiteral("trigger"), trigger},
                             {QStringLiteral("outcome"), outcome}};
    if (postState)
        context.insert(QStringLiteral("post_state"), *postState);
    TelemetryEvents::emitLine(FleetEventType::autoResumeOutcome, autoResumeCategory, context, log);
}

std::optional<AwaitingState>
autoResumeSampledState(const QHash<SessionStateKey, AwaitingState>& states,
                       const SessionStateKey& key) {
    const auto found = states.constFind(key);
    return found == states.cend() ? std::nullopt : std::optional(*found);
}

} // namespace

void AppModel::considerAutoResumeInPlace(const SessionStateKey& key, AutoResumeTrigger trigger) {
    if (connectionLoops().authRetryPausedServerIds.get().contains(key.serverId))
        return;
    std::optional<QString> conversationId;
    const std::optional<ProviderSessionRef> ref =
        bestKnownProviderSessionRef(key.serverId, key.sessionName, key.socketName);
    if (ref && ref->isUsable() && ref->agentKind == AgentKind::claude)
        conversationId = ref->sessionId;
    const int attemptsSoFar = m_autoResumeAttemptCounts.value(key);
    const DeadAgentAutoResumePolicy::Decision decision = m_autoResumeInPlace.policy.decide(
        preferences().autoResumeExitedAgents.get(), conversationId,
        m_sessionsAutoResumedInPlace.contains(key), isAttachedToFocusedSession(key), attemptsSoFar);
    if (!decision.shouldResume || !conversationId)
        return;
    m_sessionsAutoResumedInPlace.insert(key);
    m_autoResumeAttemptCounts.insert(key, attemptsSoFar + 1);
    const Server* server = savedServer(key.serverId);
    if (!server)
        return;
    TaskHandle::start(
        [model = QPointer<AppModel>(this),
         attempt = AutoResumeAttempt{key, trigger, *server, *conversationId, decision.delayMs, {}}](
            CancellationToken stop) mutable -> QCoro::Task<void> {
            if (!model)
                co_return;
            attempt.cancellation = model->backgroundCancellation(stop);
            co_await model->runAutoResumeAttempt(attempt);
        });
}

void AppModel::cancelAutomaticResumeAttempt(const SessionStateKey& key) {
    m_sessionsAutoResumedInPlace.remove(key);
    const auto count = m_autoResumeAttemptCounts.find(key);
    if (count != m_autoResumeAttemptCounts.end() && *count >= 1)
        --*count;
}

QCoro::Task<void> AppModel::runAutoResumeAttempt(AutoResumeAttempt attempt) {
    const QPointer<AppModel> alive(this);
    const SessionStateKey key = attempt.key;
    const DeadAgentAutoResumePolicy::Trigger trigger = autoResumePolicyTrigger(attempt.trigger);
    const QString triggerText = DeadAgentAutoResumePolicy::triggerText(trigger);
    const auto complete = [&] {
        if (alive && m_autoResumeInPlace.automaticResumeAttemptDidComplete)
            m_autoResumeInPlace.automaticResumeAttemptDidComplete();
    };

    if (attempt.delayMs >= 1) {
        try {
            co_await whileAlive(
                this, commandPollingSleep(static_cast<quint64>(attempt.delayMs) * 1'000'000,
                                          attempt.cancellation));
        } catch (...) {
            if (!alive)
                co_return;
            m_sessionsAutoResumedInPlace.remove(key);
            complete();
            co_return;
        }
    }
    if (isAttachedToFocusedSession(key) ||
        !DeadAgentAutoResumePolicy::isStillStuck(
            trigger, autoResumeSampledState(statusSampling().sessionStates.get(), key))) {
        log().info(autoResumeCategory,
                   QStringLiteral("Aborted for '") + key.sessionName +
                       QStringLiteral("': no longer safe to resume (attached or recovered during "
                                      "delay) (PLI-352)"));
        autoResumeOutcomeLine(log(), key.sessionName, triggerText, QStringLiteral("aborted"),
                              std::nullopt);
        cancelAutomaticResumeAttempt(key);
        complete();
        co_return;
    }

    std::exception_ptr failure;
    try {
        co_await typeAutoResumeCommand(attempt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure && isCancellation(failure)) {
        cancelAutomaticResumeAttempt(key);
    } else if (failure) {
        log().error(autoResumeCategory, QStringLiteral("Failed for '") + key.sessionName +
                                            QStringLiteral("': ") + rawMessageOf(failure));
        autoResumeOutcomeLine(log(), key.sessionName, triggerText, QStringLiteral("failed"),
                              std::nullopt);
        try {
            co_await whileAlive(
                this, cancellableSleep(m_autoResumeInPlace.failurePause, attempt.cancellation));
        } catch (...) {
            complete();
            co_return;
        }
        m_sessionsAutoResumedInPlace.remove(key);
        considerAutoResumeInPlace(key, attempt.trigger);
    }
    complete();
}

// Types the launcher, waits for the agent and judges; a not-recovered session is decided anew.
QCoro::Task<void> AppModel::typeAutoResumeCommand(const AutoResumeAttempt& attempt) {
    const SessionStateKey& key = attempt.key;
    const DeadAgentAutoResumePolicy::Trigger trigger = autoResumePolicyTrigger(attempt.trigger);
    const QString triggerText = DeadAgentAutoResumePolicy::triggerText(trigger);
    const std::shared_ptr<SSHConnection> connection =
        co_await whileAlive(this, connectTo(attempt.server));
    const BackgroundClose closing{connection};
    const QString resume = ExternalTerminalLaunch::inPlaceResumeCommand(
        attempt.conversationId, ExternalTerminalLaunch::AnyAvailableIncludingReserve{});
    const std::optional<QString> typing = sendKeysCommand(key.sessionName, resume, key.socketName);
    co_await whileAlive(this, connection->runCommand(QStringLiteral("considerAutoResumeInPlace#01"),
                                                     typing.value_or(QString()), {}));
    log().info(autoResumeCategory, QStringLiteral("Typed '") + resume + QStringLiteral("' into '") +
                                       key.sessionName + QStringLiteral("' (trigger: ") +
                                       triggerText + QLatin1Char(')'));
    co_await whileAlive(this,
                        commandPollingSleep(autoResumeVerificationWait, attempt.cancellation));

    const std::optional<AwaitingState> state =
        autoResumeSampledState(statusSampling().sessionStates.get(), key);
    if (DeadAgentAutoResumePolicy::didRecover(trigger, state)) {
        autoResumeOutcomeLine(log(), key.sessionName, triggerText, QStringLiteral("recovered"),
                              std::nullopt);
        co_return;
    }
    const QString stateText = autoResumeStateText(state);
    m_sessionsAutoResumedInPlace.remove(key);
    log().warning(autoResumeCategory, QLatin1Char('\'') + key.sessionName +
                                          QStringLiteral("' not recovered (state: ") + stateText +
                                          QStringLiteral("); retrying if attempts remain"));
    autoResumeOutcomeLine(log(), key.sessionName, triggerText, QStringLiteral("not_recovered"),
                          stateText);
    considerAutoResumeInPlace(key, attempt.trigger);
}

} // namespace pelicarte
