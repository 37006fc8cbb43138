// Duplicating a session on its server, and what the model knows of a session's connection.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/DetachedSessions.h"
#include "PelicarteKit/model/Preferences.h"
#include "PelicarteKit/model/SessionCreation.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/WhileAlive.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/ssh/SSHError.h"

#include <QPointer>

namespace pelicarte {

namespace {

using namespace std::chrono_literals;

constexpr auto duplicateStatusLifetime = 6s;

} // namespace

SessionConnectionInfo AppModel::connectionInfo(const QUuid& serverId, const QString& sessionName,
                                               const std::optional<QString>& socketName,
                                               const QString& displayName) const {
    SessionConnectionInfo info;
    info.displayName = displayName;
    info.sessionName = sessionName;
    info.sessionId = resolvedClaudeSessionId(serverId, sessionName, socketName,
                                             LiveTitleKey{serverId, sessionName, socketName});
    if (const Server* server = savedServer(serverId)) {
        info.username = server->username;
        info.serverDisplayName = server->displayName;
        info.hostname = server->hostname;
        info.port = static_cast<int>(server->port);
    }
    const SessionStateKey key{serverId, sessionName, socketName};
    const QHash<SessionStateKey, QString>& dirs = statusSampling().sessionWorkingDirs.get();
    if (dirs.contains(key))
        info.workingDirectory = dirs.value(key);
    return info;
}

void AppModel::duplicateSession(const QUuid& serverId, const QString& sessionName,
                                const std::optional<QString>& socketName,
                                const QString& displayName) {
    if (detachedSessions().duplicateInFlight.get())
        return;
    if (socketName) {
        setDuplicateStatus(QStringLiteral("Only your own sessions can be duplicated."));
        return;
    }
    if (!savedServer(serverId))
        return;
    const SessionConnectionInfo info =
        connectionInfo(serverId, sessionName, std::nullopt, displayName);
    if (info.workingDirectory.value_or(QString()).isEmpty()) {
        setDuplicateStatus(QStringLiteral("Couldn't duplicate ") + displayName +
                           QStringLiteral(": its folder isn't known yet. Open the terminal once, "
                                          "then try again."));
        return;
    }
    const QString newConversationId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    const std::optional<TerminalLauncher> launcher = preferences().defaultLauncher();
    DuplicateSession::Input input{*info.workingDirectory,
                                  info.sessionId,
                                  sessionName,
                                  suggestedNewSessionName(serverId),
                                  newConversationId,
                                  QStringLiteral("kcr ") + newConversationId,
                                  launcher ? launcher->command : QString()};
    detachedSessions().duplicateInFlight.set(true);
    detachedSessions().duplicateStatusMessage.set(
        QStringLiteral("Duplicating ") + displayName +
        QStringLiteral("… this can take a minute the first time."));
    TaskHandle::start([model = QPointer<AppModel>(this), input = std::move(input), serverId,
                       displayName](CancellationToken cancellation) -> QCoro::Task<void> {
        if (!model)
            co_return;
        co_await model->runDuplicate(input, serverId, displayName, std::move(cancellation));
    });
}

QCoro::Task<void> AppModel::runDuplicate(DuplicateSession::Input input, QUuid serverId,
                                         QString displayName, CancellationToken cancellation) {
    const QPointer<AppModel> alive(this);
    std::optional<DuplicateSession::Result> result;
    std::exception_ptr failure;
    try {
        result = co_await whileAlive(this, duplicateRemotely(input, serverId, cancellation));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    const bool cancelled = cancellation.isCancelled() || (failure && isCancellation(failure));
    if (failure && !isCancellation(failure))
        result = DuplicateSession::Failure{diagnosticOf(failure).userFacingMessage};
    if (result)
        finishDuplicate(*result, serverId, displayName);
    detachedSessions().duplicateInFlight.set(false);
    if (cancelled)
        detachedSessions().duplicateStatusMessage.set(std::nullopt);
    if (sessionCreation().duplicateSessionDidComplete)
        sessionCreation().duplicateSessionDidComplete();
}

QCoro::Task<DuplicateSession::Result>
AppModel::duplicateRemotely(const DuplicateSession::Input& input, const QUuid& serverId,
                            CancellationToken cancellation) {
    if (const auto& attempt = sessionCreation().duplicateSessionAttempt)
        co_return co_await attempt(input, serverId);
    const Server* found = savedServer(serverId);
    if (!found)
        throw SSHError::other(QStringLiteral("The server is no longer saved."));
    const Server server = *found;
    const std::optional<QString> script = DuplicateSession::buildScript(input);
    if (!script)
        co_return DuplicateSession::Failure{QStringLiteral("no_result")};
    const std::shared_ptr<SSHConnection> connection = co_await whileAlive(this, connectTo(server));
    // Closed as this returns, before the result is published.
    const BackgroundClose closing{connection};
    const QString output = co_await whileAlive(
        this, connection->runCommand(QStringLiteral("duplicateSession#01"), *script,
                                     AppModelTaskScope().withCancellation(cancellation)));
    co_return DuplicateSession::parseResult(output);
}

void AppModel::finishDuplicate(const DuplicateSession::Result& result, const QUuid& serverId,
                               const QString& displayName) {
    if (const auto* failed = std::get_if<DuplicateSession::Failure>(&result)) {
        detachedSessions().duplicateStatusMessage.set(QStringLiteral("Couldn't duplicate ") +
                                                      displayName + QStringLiteral(": ") +
                                                      humanizeDuplicateError(failed->reason));
    } else {
        const auto& success = std::get<DuplicateSession::Success>(result);
        const QString& name = success.tmuxSession;
        if (const std::optional<QUuid> active = workspaceList().activeWorkspaceId.get())
            fileNewSession(serverId, name, std::nullopt, active);
        if (!listedSession(serverId, name, std::nullopt)) {
            TmuxSession placeholder;
            placeholder.name = name;
            placeholder.windowCount = 1;
            placeholder.createdAt = m_dependencies.clock();
            placeholder.lastActivityAt = placeholder.createdAt;
            sessionDirectory().sessionsByServerId.modify(
                [&](QHash<QUuid, QList<TmuxSession>>& map) { map[serverId].append(placeholder); });
        }
        sessionCreation().pendingDuplicateWindow.set(
            SessionWindowKey{serverId, name, std::nullopt, name});
        const QString fresh = success.transcript == DuplicateSession::Transcript::fresh
                                  ? QStringLiteral(" (started fresh — its conversation couldn't be "
                                                   "copied)")
                                  : QString();
        detachedSessions().duplicateStatusMessage.set(QStringLiteral("Duplicated ") + displayName +
                                                      QStringLiteral(" as ") + name + fresh +
                                                      QLatin1Char('.'));
    }
    detachedSessions().duplicateInFlight.set(false);
    scheduleClearDuplicateStatus();
}

void AppModel::setDuplicateStatus(const QString& text) {
    detachedSessions().duplicateStatusMessage.set(text);
    scheduleClearDuplicateStatus();
}

void AppModel::scheduleClearDuplicateStatus() {
    const QUuid token = QUuid::createUuid();
    sessionCreation().duplicateStatusClearToken = token;
    TaskHandle::start([model = QPointer<AppModel>(this),
                       token](CancellationToken cancellation) -> QCoro::Task<void> {
        const LoopSleep sleep = model->m_dependencies.loopSleep;
        try {
            co_await sleep(duplicateStatusLifetime, cancellation);
        } catch (...) {
        }
        if (model && model->sessionCreation().duplicateStatusClearToken == token &&
            !model->detachedSessions().duplicateInFlight.get())
            model->detachedSessions().duplicateStatusMessage.set(std::nullopt);
    });
}

QString AppModel::humanizeDuplicateError(const QString& reason) {
    static const QHash<QString, QString> sentences{
        {QStringLiteral("worktree_add_failed"),
         QStringLiteral("couldn't create the copy's git branch. Make sure the folder's git "
                        "repository is in a clean enough state to add a worktree.")},
        {QStringLiteral("too_many_copies"),
         QStringLiteral("there are already too many copies of this folder. Clean up old ones and "
                        "try again.")},
        {QStringLiteral("too_many_branches"),
         QStringLiteral("there are already too many duplicate branches. Clean up old ones and "
                        "try again.")},
        {QStringLiteral("mkdir_failed"),
         QStringLiteral("couldn't create the copy's folder (permissions or disk space).")},
        {QStringLiteral("no_result"),
         QStringLiteral("the copy didn't report back as expected. Check the server and try "
                        "again.")},
        {QStringLiteral("malformed_success"),
         QStringLiteral("the copy didn't report back as expected. Check the server and try "
                        "again.")},
    };
    return sentences.value(reason, reason);
}

} // namespace pelicarte
