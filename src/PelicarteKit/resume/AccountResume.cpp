// Bringing a conversation back inside its own session: a typed resume command, an exit and a
// restart on another agent account, and the automatic in-place resume of an exited or
// rate-limited Claude agent nobody is looking at, a bounded number of times.
#include "PelicarteKit/resume/AccountResume.h"
#include "PelicarteKit/delivery/AgentDeliveryAsking.h"
#include "PelicarteKit/events/PublishedChanges.h"
#include "PelicarteKit/events/Sleeping.h"
#include "PelicarteKit/notifications/SessionNotificationsReading.h"
#include "PelicarteKit/notifications/StandingAssistantSession.h"
#include "PelicarteKit/preferences/PreferencesReading.h"
#include "PelicarteKit/recovery/SessionRecoveryReading.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/servers/BackgroundClose.h"
#include "PelicarteKit/servers/ConnectionErrors.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/servers/ServerConnectionsReading.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/concurrency/WhileAlive.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/diagnostics/TelemetryEvents.h"
#include "PelicarteCore/model/PerSessionSteeringConfig.h"
#include "PelicarteCore/model/ProviderSessionRef.h"
#include "PelicarteCore/policy/SessionConnectionInfo.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/tmux/ExternalTerminalLaunch.h"
#include "PelicarteCore/tmux/TmuxCommands.h"

#include <QPointer>

namespace pelicarte {

namespace {

constexpr double resumeReadyTimeout = 45.0;
const QString autoResumeCategory = QStringLiteral("auto-resume");
constexpr std::chrono::milliseconds autoResumeVerificationWait{9000};

DeadAgentAutoResumePolicy::Trigger autoResumePolicyTrigger(AutoResumeTrigger trigger) {
    return trigger == AutoResumeTrigger::rateLimited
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

AccountResume::AccountResume(Sources sources) : m_sources(std::move(sources)) {
    connect(&m_sources.statusSampling, &StatusSamplingReading::autoResumeStartsAfresh, this,
            &AccountResume::resetAutoResumeInPlace);
    connect(&m_sources.statusSampling, &StatusSamplingReading::sessionRateLimited, this,
            &AccountResume::resumeRateLimited);
    connect(&m_sources.notifications, &SessionNotificationsReading::agentExitNoticed, this,
            &AccountResume::resumeDeadShell);
}

void AccountResume::resumeDeadShell(const SessionStateKey& key) {
    considerAutoResumeInPlace(key, AutoResumeTrigger::deadShell);
}

// The standing assistant is never resumed.
void AccountResume::resumeRateLimited(const SessionStateKey& key) {
    if (!StandingAssistantSession::matches(key))
        considerAutoResumeInPlace(key, AutoResumeTrigger::rateLimited);
}

QCoro::Task<bool> AccountResume::typeResumeAndAwaitAgent(Server server, QString site,
                                                         QString command, QString sessionName,
                                                         std::optional<QString> socketName,
                                                         AgentProfile profile,
                                                         AppModelTaskScope scope) {
    const std::shared_ptr<SSHConnection> connection =
        co_await whileAlive(this, m_sources.connections.connectTo(server));
    const BackgroundClose closing{connection};
    co_await whileAlive(this, connection->runCommand(site, command, scope));
    co_return co_await whileAlive(
        this, m_sources.delivery.waitForAgentReady(connection, socketName, sessionName,
                                                   resumeReadyTimeout, profile, scope));
}

QCoro::Task<AccountResume::InPlaceResumeResult>
AccountResume::resumeInPlace(QUuid serverId, QString sessionName, std::optional<QString> socketName,
                             QString command, AppModelTaskScope scope) {
    const Server* found = m_sources.savedServers.savedServer(serverId);
    if (!found)
        co_return InPlaceResumeResult{InPlaceResumeKind::unreachable,
                                      QStringLiteral("This server is no longer configured.")};
    const Server server = *found;
    const AgentProfile profile = m_sources.labels.agentProfile(serverId, sessionName, socketName);
    const QString typing =
        TmuxCommands::buildInPlaceResumeSendKeys(sessionName, command, socketName);
    bool cancelled = false;
    std::exception_ptr failure;
    bool ready = false;
    try {
        ready = co_await whileAlive(
            this, typeResumeAndAwaitAgent(server, QStringLiteral("resumeInPlace#01"), typing,
                                          sessionName, socketName, profile, scope));
    } catch (const CancellationError&) {
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (cancelled)
        co_return InPlaceResumeResult{InPlaceResumeKind::cancelled, {}};
    if (failure)
        co_return InPlaceResumeResult{InPlaceResumeKind::unreachable,
                                      ConnectionErrors::rawMessageOf(failure)};
    co_return InPlaceResumeResult{
        ready ? InPlaceResumeKind::confirmed : InPlaceResumeKind::notConfirmed, {}};
}

QCoro::Task<AccountResume::ResumeOnAnotherAccountResult>
AccountResume::resumeOnAnotherAccount(QUuid serverId, QString sessionName,
                                      std::optional<QString> socketName, QString displayName,
                                      QString account, AppModelTaskScope scope) {
    const QString errorKey =
        PerSessionSteeringConfig::storageKey(serverId, socketName, sessionName);
    auto& errors = m_resumeOnAnotherAccountErrors;
    const Server* found = m_sources.savedServers.savedServer(serverId);
    if (!found)
        co_return ResumeOnAnotherAccountResult::failed;
    const Server server = *found;
    const AgentProfile profile = m_sources.labels.agentProfile(serverId, sessionName, socketName);
    if (profile.kind != AgentKind::claude) {
        setEntry(errors, errorKey,
                 std::optional(QStringLiteral("Switching accounts only works for Claude Code "
                                              "sessions. ") +
                               profile.displayName +
                               QStringLiteral(" doesn't support it — quit and restart this "
                                              "session on another account instead.")));
        co_return ResumeOnAnotherAccountResult::failed;
    }
    const SessionConnectionInfo info =
        m_sources.labels.connectionInfo(serverId, sessionName, socketName, displayName);
    std::optional<QString> conversation = info.sessionId;
    if (!conversation || conversation->isEmpty())
        conversation = recoverableConversationId({serverId, sessionName, socketName});
    if (!conversation) {
        setEntry(errors, errorKey,
                 std::optional(QStringLiteral("Couldn't identify this conversation to resume it — "
                                              "open the session, then try again.")));
        co_return ResumeOnAnotherAccountResult::failed;
    }
    const QString label = account.trimmed().isEmpty() ? QStringLiteral("next") : account.trimmed();
    m_sources.log.info(
        QStringLiteral("resume-account"),
        QStringLiteral("Resuming '") + info.displayName + QStringLiteral("' on account '") + label +
            QStringLiteral("' — conversation ") + *conversation + QStringLiteral(", folder ") +
            info.workingDirectory.value_or(QStringLiteral("unknown")) + QStringLiteral(", user ") +
            info.username.value_or(QStringLiteral("unknown")) + QStringLiteral(" on ") +
            info.serverDisplayName.value_or(server.hostname) + QLatin1Char('.'));
    const QString command = TmuxCommands::buildResumeOnAnotherAccountCommand(
        sessionName, *conversation, label, socketName, 2);
    setEntry(errors, errorKey, std::optional<QString>());

    const QPointer<AccountResume> alive(this);
    bool cancelled = false;
    std::exception_ptr failure;
    bool ready = false;
    try {
        ready = co_await whileAlive(
            this, typeResumeAndAwaitAgent(server, QStringLiteral("resumeOnAnotherAccount#01"),
                                          command, sessionName, socketName, profile, scope));
    } catch (const CancellationError&) {
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (cancelled)
        co_return ResumeOnAnotherAccountResult::cancelled;
    if (!alive)
        co_return ResumeOnAnotherAccountResult::cancelled;
    if (failure) {
        setEntry(errors, errorKey,
                 std::optional(QStringLiteral("Couldn't reach the session to switch accounts: ") +
                               ConnectionErrors::rawMessageOf(failure)));
        co_return ResumeOnAnotherAccountResult::failed;
    }
    if (!ready) {
        setEntry(errors, errorKey,
                 std::optional(QStringLiteral(
                     "Couldn’t confirm the switch started — the resumed session didn’t come back "
                     "up. Open the session to check, and try again if it didn’t switch.")));
        co_return ResumeOnAnotherAccountResult::failed;
    }
    setEntry(errors, errorKey, std::optional<QString>());
    co_return ResumeOnAnotherAccountResult::resumed;
}

std::optional<QString>
AccountResume::resumeOnAnotherAccountError(const QUuid& serverId, const QString& sessionName,
                                           const std::optional<QString>& socketName) const {
    const auto& errors = m_resumeOnAnotherAccountErrors.get();
    const auto found =
        errors.constFind(PerSessionSteeringConfig::storageKey(serverId, socketName, sessionName));
    return found == errors.cend() ? std::nullopt : std::optional(*found);
}

std::optional<QString> AccountResume::recoverableConversationId(const SessionStateKey& key) const {
    const std::optional<SessionRecoveryReading::OneClickRecoverHint> hint =
        m_sources.recovery.oneClickRecoverHint(key.serverId, key.sessionName, key.socketName);
    return hint ? std::optional(hint->value) : std::nullopt;
}

// ---- Automatic resume ----

void AccountResume::considerAutoResumeInPlace(const SessionStateKey& key,
                                              AutoResumeTrigger trigger) {
    if (m_sources.serverConnections.authRetryPausedServerIds().get().contains(key.serverId))
        return;
    std::optional<QString> conversationId;
    const std::optional<ProviderSessionRef> ref =
        m_sources.labels.bestKnownProviderSessionRef(key.serverId, key.sessionName, key.socketName);
    if (ref && ref->isUsable() && ref->agentKind == AgentKind::claude)
        conversationId = ref->sessionId;
    const int attemptsSoFar = m_autoResumeAttemptCounts.value(key);
    const DeadAgentAutoResumePolicy::Decision decision = m_autoResumeInPlace.policy.decide(
        m_sources.preferences.switchValue(PreferencesReading::Switch::autoResumeExitedAgents).get(),
        conversationId, m_sessionsAutoResumedInPlace.contains(key),
        m_sources.notifications.isAttachedToFocusedSession(key), attemptsSoFar);
    if (!decision.shouldResume || !conversationId)
        return;
    m_sessionsAutoResumedInPlace.insert(key);
    m_autoResumeAttemptCounts.insert(key, attemptsSoFar + 1);
    const Server* server = m_sources.savedServers.savedServer(key.serverId);
    if (!server)
        return;
    TaskHandle::start(
        [self = QPointer<AccountResume>(this),
         attempt = AutoResumeAttempt{key, trigger, *server, *conversationId, decision.delayMs, {}}](
            CancellationToken stop) mutable -> QCoro::Task<void> {
            if (!self)
                co_return;
            attempt.cancellation = self->m_sources.backgroundCancellation.forStop(stop);
            co_await self->runAutoResumeAttempt(attempt);
        });
}

void AccountResume::cancelAutomaticResumeAttempt(const SessionStateKey& key) {
    m_sessionsAutoResumedInPlace.remove(key);
    const auto count = m_autoResumeAttemptCounts.find(key);
    if (count != m_autoResumeAttemptCounts.end() && *count >= 1)
        --*count;
}

void AccountResume::resetAutoResumeInPlace(const SessionStateKey& key) {
    m_sessionsAutoResumedInPlace.remove(key);
    m_autoResumeAttemptCounts.remove(key);
}

QCoro::Task<void> AccountResume::runAutoResumeAttempt(AutoResumeAttempt attempt) {
    const QPointer<AccountResume> alive(this);
    const SessionStateKey key = attempt.key;
    const DeadAgentAutoResumePolicy::Trigger trigger = autoResumePolicyTrigger(attempt.trigger);
    const QString triggerText = DeadAgentAutoResumePolicy::triggerText(trigger);
    const auto complete = [&] {
        if (alive)
            Q_EMIT automaticResumeAttemptDidComplete();
    };

    if (attempt.delayMs >= 1) {
        try {
            co_await whileAlive(
                this, m_sources.commandPollingSleep.sleep(
                          std::chrono::milliseconds(attempt.delayMs), attempt.cancellation));
        } catch (...) {
            if (!alive)
                co_return;
            m_sessionsAutoResumedInPlace.remove(key);
            complete();
            co_return;
        }
    }
    if (m_sources.notifications.isAttachedToFocusedSession(key) ||
        !DeadAgentAutoResumePolicy::isStillStuck(
            trigger, autoResumeSampledState(m_sources.statusSampling.sessionStates().get(), key))) {
        m_sources.log.info(
            autoResumeCategory,
            QStringLiteral("Aborted for '") + key.sessionName +
                QStringLiteral("': no longer safe to resume (attached or recovered during "
                               "delay) (PLI-352)"));
        autoResumeOutcomeLine(m_sources.log, key.sessionName, triggerText,
                              QStringLiteral("aborted"), std::nullopt);
        cancelAutomaticResumeAttempt(key);
        complete();
        co_return;
    }

    bool cancelled = false;
    std::exception_ptr failure;
    try {
        co_await typeAutoResumeCommand(attempt);
    } catch (const CancellationError&) {
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (cancelled) {
        cancelAutomaticResumeAttempt(key);
    } else if (failure) {
        m_sources.log.error(autoResumeCategory, QStringLiteral("Failed for '") + key.sessionName +
                                                    QStringLiteral("': ") +
                                                    ConnectionErrors::rawMessageOf(failure));
        autoResumeOutcomeLine(m_sources.log, key.sessionName, triggerText, QStringLiteral("failed"),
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
QCoro::Task<void> AccountResume::typeAutoResumeCommand(const AutoResumeAttempt& attempt) {
    const SessionStateKey& key = attempt.key;
    const DeadAgentAutoResumePolicy::Trigger trigger = autoResumePolicyTrigger(attempt.trigger);
    const QString triggerText = DeadAgentAutoResumePolicy::triggerText(trigger);
    const std::shared_ptr<SSHConnection> connection =
        co_await whileAlive(this, m_sources.connections.connectTo(attempt.server));
    const BackgroundClose closing{connection};
    const QString resume = ExternalTerminalLaunch::inPlaceResumeCommand(
        attempt.conversationId, ExternalTerminalLaunch::AnyAvailableIncludingReserve{});
    const QString typing =
        TmuxCommands::sendTextThenEnter(key.sessionName, key.socketName, resume.trimmed());
    co_await whileAlive(
        this, connection->runCommand(QStringLiteral("considerAutoResumeInPlace#01"), typing, {}));
    m_sources.log.info(autoResumeCategory, QStringLiteral("Typed '") + resume +
                                               QStringLiteral("' into '") + key.sessionName +
                                               QStringLiteral("' (trigger: ") + triggerText +
                                               QLatin1Char(')'));
    co_await whileAlive(this, m_sources.commandPollingSleep.sleep(autoResumeVerificationWait,
                                                                  attempt.cancellation));

    const std::optional<AwaitingState> state =
        autoResumeSampledState(m_sources.statusSampling.sessionStates().get(), key);
    if (DeadAgentAutoResumePolicy::didRecover(trigger, state)) {
        autoResumeOutcomeLine(m_sources.log, key.sessionName, triggerText,
                              QStringLiteral("recovered"), std::nullopt);
        co_return;
    }
    const QString stateText = autoResumeStateText(state);
    m_sessionsAutoResumedInPlace.remove(key);
    m_sources.log.warning(autoResumeCategory, QLatin1Char('\'') + key.sessionName +
                                                  QStringLiteral("' not recovered (state: ") +
                                                  stateText +
                                                  QStringLiteral("); retrying if attempts remain"));
    autoResumeOutcomeLine(m_sources.log, key.sessionName, triggerText,
                          QStringLiteral("not_recovered"), stateText);
    considerAutoResumeInPlace(key, attempt.trigger);
}

} // namespace pelicarte
