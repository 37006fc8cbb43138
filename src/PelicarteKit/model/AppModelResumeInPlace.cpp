// Bringing a conversation back inside its own session: a typed resume command, or an exit and a
// restart on another agent account.
#include "PelicarteKit/events/PublishedChanges.h"
#include "PelicarteKit/model/AccountResume.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/model/PerSessionSteeringConfig.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/status/SessionStatus.h"
#include "PelicarteCore/tmux/TmuxCommands.h"

#include <QPointer>

namespace pelicarte {

namespace {

constexpr double resumeReadyTimeout = 45.0;

} // namespace

AgentProfile AppModel::agentProfile(const QUuid& serverId, const QString& sessionName,
                                    const std::optional<QString>& socketName) const {
    std::optional<QString> currentCommand;
    for (const TmuxSession& session : sessionDirectory().sessionsByServerId.get().value(serverId))
        if (session.name == sessionName && session.socketName == socketName) {
            currentCommand = session.currentCommand;
            break;
        }
    const QString tail = statusSampling().recentScrollbackTails().value(
        SessionStateKey{serverId, sessionName, socketName});
    const AgentProfile& identified =
        AgentProfile::identify(currentCommand, std::nullopt, SessionStatus::stripANSI(tail));
    return identified.kind == AgentKind::unknown ? AgentProfile::claude() : identified;
}

QCoro::Task<bool> AppModel::typeResumeAndAwaitAgent(Server server, QString site, QString command,
                                                    QString sessionName,
                                                    std::optional<QString> socketName,
                                                    AgentProfile profile, AppModelTaskScope scope) {
    const std::shared_ptr<SSHConnection> connection = co_await whileAlive(this, connectTo(server));
    const BackgroundClose closing{connection};
    co_await whileAlive(this, connection->runCommand(site, command, scope));
    co_return co_await whileAlive(this, waitForAgentReady(connection, socketName, sessionName,
                                                          resumeReadyTimeout, profile, scope));
}

QCoro::Task<AppModel::InPlaceResumeResult>
AppModel::resumeInPlace(QUuid serverId, QString sessionName, std::optional<QString> socketName,
                        QString command, AppModelTaskScope scope) {
    const Server* found = savedServer(serverId);
    if (!found)
        co_return InPlaceResumeResult{InPlaceResumeKind::unreachable,
                                      QStringLiteral("This server is no longer configured.")};
    const Server server = *found;
    const AgentProfile profile = agentProfile(serverId, sessionName, socketName);
    const QString typing =
        TmuxCommands::buildInPlaceResumeSendKeys(sessionName, command, socketName);
    std::exception_ptr failure;
    bool ready = false;
    try {
        ready = co_await whileAlive(
            this, typeResumeAndAwaitAgent(server, QStringLiteral("resumeInPlace#01"), typing,
                                          sessionName, socketName, profile, scope));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && isCancellation(failure))
        co_return InPlaceResumeResult{InPlaceResumeKind::cancelled, {}};
    if (failure)
        co_return InPlaceResumeResult{InPlaceResumeKind::unreachable, rawMessageOf(failure)};
    co_return InPlaceResumeResult{
        ready ? InPlaceResumeKind::confirmed : InPlaceResumeKind::notConfirmed, {}};
}

QCoro::Task<AppModel::ResumeOnAnotherAccountResult>
AppModel::resumeOnAnotherAccount(QUuid serverId, QString sessionName,
                                 std::optional<QString> socketName, QString displayName,
                                 QString account, AppModelTaskScope scope) {
    const QString errorKey =
        PerSessionSteeringConfig::storageKey(serverId, socketName, sessionName);
    auto& errors = accountResume().resumeOnAnotherAccountErrors;
    const Server* found = savedServer(serverId);
    if (!found)
        co_return ResumeOnAnotherAccountResult::failed;
    const Server server = *found;
    const AgentProfile profile = agentProfile(serverId, sessionName, socketName);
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
        connectionInfo(serverId, sessionName, socketName, displayName);
    std::optional<QString> conversation = info.sessionId;
    if (!conversation || conversation->isEmpty()) {
        const std::optional<OneClickRecoverHint> hint =
            oneClickRecoverHint(serverId, sessionName, socketName);
        conversation = hint ? std::optional(hint->value) : std::nullopt;
    }
    if (!conversation) {
        setEntry(errors, errorKey,
                 std::optional(QStringLiteral("Couldn't identify this conversation to resume it — "
                                              "open the session, then try again.")));
        co_return ResumeOnAnotherAccountResult::failed;
    }
    const QString label = account.trimmed().isEmpty() ? QStringLiteral("next") : account.trimmed();
    log().info(
        QStringLiteral("resume-account"),
        QStringLiteral("Resuming '") + info.displayName + QStringLiteral("' on account '") + label +
            QStringLiteral("' — conversation ") + *conversation + QStringLiteral(", folder ") +
            info.workingDirectory.value_or(QStringLiteral("unknown")) + QStringLiteral(", user ") +
            info.username.value_or(QStringLiteral("unknown")) + QStringLiteral(" on ") +
            info.serverDisplayName.value_or(server.hostname) + QLatin1Char('.'));
    const QString command = TmuxCommands::buildResumeOnAnotherAccountCommand(
        sessionName, *conversation, label, socketName, 2);
    setEntry(errors, errorKey, std::optional<QString>());

    const QPointer<AppModel> alive(this);
    std::exception_ptr failure;
    bool ready = false;
    try {
        ready = co_await whileAlive(
            this, typeResumeAndAwaitAgent(server, QStringLiteral("resumeOnAnotherAccount#01"),
                                          command, sessionName, socketName, profile, scope));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && isCancellation(failure))
        co_return ResumeOnAnotherAccountResult::cancelled;
    if (!alive)
        co_return ResumeOnAnotherAccountResult::cancelled;
    if (failure) {
        setEntry(errors, errorKey,
                 std::optional(QStringLiteral("Couldn't reach the session to switch accounts: ") +
                               rawMessageOf(failure)));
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
AppModel::resumeOnAnotherAccountError(const QUuid& serverId, const QString& sessionName,
                                      const std::optional<QString>& socketName) const {
    const auto& errors = accountResume().resumeOnAnotherAccountErrors.get();
    const auto found =
        errors.constFind(PerSessionSteeringConfig::storageKey(serverId, socketName, sessionName));
    return found == errors.cend() ? std::nullopt : std::optional(*found);
}

} // namespace pelicarte
