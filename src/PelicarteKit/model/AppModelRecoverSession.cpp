// Recovering a saved agent conversation into a new tmux session through the maker's launchers.
#include "PelicarteKit/events/PublishedChanges.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ConnectionState.h"
#include "PelicarteKit/model/RecoveryClaim.h"
#include "PelicarteKit/model/ServerConnections.h"
#include "PelicarteKit/model/SessionCreation.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionTitles.h"
#include "PelicarteKit/model/WhileAlive.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/tmux/AgentResumeScriptParser.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QRegularExpression>

namespace pelicarte {

namespace {

constexpr double recoveredSessionPresenceTimeout = 5.0;

// Trimmed; none when blank.
std::optional<QString> recoverTrimmedOwner(const std::optional<QString>& owner) {
    const QString trimmed = owner.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

} // namespace

QString AppModel::recoveredSessionName(const QUuid& serverId, const QString& conversationId) const {
    const QString base = QStringLiteral("recover-") + conversationId.left(8);
    QSet<QString> taken;
    for (const TmuxSession& session : sessionDirectory().sessionsByServerId.get().value(serverId))
        taken.insert(session.name);
    if (!taken.contains(base))
        return base;
    for (int n = 2; n <= 999; ++n) {
        const QString name = base + QLatin1Char('-') + QString::number(n);
        if (!taken.contains(name))
            return name;
    }
    return base;
}

QString AppModel::recoveryLauncherCheck(const QString& launcher) {
    return QStringLiteral("bash -lc 'command -v ") + launcher +
           QStringLiteral("' 2>/dev/null || true");
}

bool AppModel::isSessionUUID(const QString& text) {
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    const QString trimmed = text.trimmed();
    return trimmed.size() == 36 && uuid.match(trimmed).hasMatch();
}

QCoro::Task<std::optional<QString>>
AppModel::recoverClaudeSession(QUuid serverId, QString sessionId, std::optional<QString> ownerUser,
                               std::optional<QUuid> fileInto, AppModelTaskScope scope) {
    const Server* found = savedServer(serverId);
    if (!found)
        co_return std::nullopt;
    const Server server = *found;
    const RecoveryClaim claim(*this, &DetachedSessions::recoveringConversationIds, sessionId);
    if (!claim.held())
        co_return std::nullopt;
    const QString name = recoveredSessionName(serverId, sessionId);
    RecoveryStart start{QStringLiteral("recoverClaudeSession"),
                        recoveryLauncherCheck(QStringLiteral("kcr")),
                        [&](const QString& kcrPath) -> std::optional<QString> {
                            return TmuxCommands::buildQuickRecoverCommand(
                                name, kcrPath, sessionId, ownerUser, isSessionUUID(sessionId));
                        }};
    const auto remember = [&](const TmuxService&) -> QCoro::Task<void> {
        const LiveTitleKey key{serverId, name, std::nullopt};
        setEntry(sessionTitles().claudeSessionIdsByTmux, key, std::optional(sessionId));
        persistConversationId(sessionId, serverId, name, std::nullopt, ownerUser);
        if (const std::optional<QString> owner = recoverTrimmedOwner(ownerUser))
            setEntry(sessionTitles().claudeOwnerUsersByTmux, key, owner);
        rebuildDetachedClaudeSessions();
        co_return;
    };
    co_return co_await sessionCreation().underNewTerminalAttempt(
        serverId,
        [&](const ConnectionStateAttempt& attempt) -> QCoro::Task<std::optional<QString>> {
            if (co_await startRecoveredSession(server, attempt, name, start, fileInto, remember,
                                               scope) != RecoveredSessionStart::shown)
                co_return std::nullopt;
            co_return name;
        },
        SessionWriteSource::recovery);
}

QCoro::Task<std::optional<QString>> AppModel::recoverAgentSession(QUuid serverId,
                                                                  KCRScriptParser::Entry entry,
                                                                  std::optional<QUuid> fileInto,
                                                                  AppModelTaskScope scope) {
    const Server* found = savedServer(serverId);
    if (!found)
        co_return std::nullopt;
    const Server server = *found;
    const QString launcher = AgentProfile::forKind(entry.agentKind).resumeLauncher();
    static const QStringList allowed{QStringLiteral("kxr"), QStringLiteral("kgr"),
                                     QStringLiteral("kqr")};
    if (!allowed.contains(launcher))
        co_return std::nullopt;
    const RecoveryClaim claim(*this, &DetachedSessions::recoveringConversationIds, entry.sessionId);
    if (!claim.held())
        co_return std::nullopt;
    const QString name = recoveredSessionName(serverId, entry.sessionId);
    RecoveryStart start{QStringLiteral("recoverAgentSession"), recoveryLauncherCheck(launcher),
                        [&](const QString&) {
                            return TmuxCommands::buildAgentRecoverCommand(
                                name, launcher, entry.sessionId, entry.ownerUser,
                                entry.resumeProfile);
                        }};
    co_return co_await sessionCreation().underNewTerminalAttempt(
        serverId,
        [&](const ConnectionStateAttempt& attempt) -> QCoro::Task<std::optional<QString>> {
            if (co_await startRecoveredSession(server, attempt, name, start, fileInto, nullptr,
                                               scope) != RecoveredSessionStart::shown)
                co_return std::nullopt;
            co_return name;
        },
        SessionWriteSource::recovery);
}

QCoro::Task<AppModel::RecoveredSessionStart>
AppModel::startRecoveredSession(const Server& server, const ConnectionStateAttempt& attempt,
                                QString name, RecoveryStart start, std::optional<QUuid> fileInto,
                                std::function<QCoro::Task<void>(const TmuxService&)> afterFiling,
                                AppModelTaskScope scope) {
    const std::shared_ptr<SSHConnection> connection =
        co_await whileAlive(this, serverConnections().connectTo(server));
    const BackgroundClose closing{connection};
    const QString launcherPath =
        (co_await whileAlive(this, connection->runCommand(start.site + QStringLiteral("#01"),
                                                          start.launcherCheck, scope)))
            .trimmed();
    const std::optional<QString> command =
        launcherPath.isEmpty() ? std::nullopt : start.startCommand(launcherPath);
    if (!command) {
        serverConnections().finishConnectionStateAttempt(attempt,
                                                         ConnectionState::connected(server.id));
        co_return RecoveredSessionStart::launcherMissing;
    }
    co_await whileAlive(
        this, connection->runCommand(start.site + QStringLiteral("#02"), *command, scope));
    // The launcher may exit at once; only a session that showed is filed and remembered.
    const bool present = co_await whileAlive(
        this, sessionCreation().pollForNewTmuxSession(
                  connection, name, recoveredSessionPresenceTimeout, std::nullopt, scope));
    const TmuxService service(connection);
    const QList<TmuxSession> fresh =
        co_await whileAlive(this, service.listSessions(scope.cancellation()));
    const QList<TmuxSession> merged = mergeSessionList(server.id, fresh);
    if (serverConnections().isCurrent(attempt.dataLease))
        setEntry(sessionDirectory().sessionsByServerId, server.id, std::optional(merged));
    serverConnections().finishConnectionStateAttempt(attempt,
                                                     ConnectionState::connected(server.id));
    if (!present)
        co_return RecoveredSessionStart::notShown;
    sessionCreation().fileNewSession(server.id, name, std::nullopt, fileInto);
    workspaceList().backfillUnfiledSessions(server.id);
    backfillCachedTitles(server.id);
    co_await whileAlive(this, applySidecarTitles(server.id, service, scope.cancellation()));
    if (afterFiling)
        co_await whileAlive(this, afterFiling(service));
    co_return RecoveredSessionStart::shown;
}

void AppModel::persistConversationId(const QString& conversationId, const QUuid& serverId,
                                     const QString& sessionName,
                                     const std::optional<QString>& socketName,
                                     const std::optional<QString>& ownerUser) {
    if (conversationId.isEmpty())
        return;
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    QList<Workspace> workspaces = workspaceList().workspaces.get();
    bool changed = false;
    for (Workspace& workspace : workspaces) {
        bool workspaceChanged = false;
        for (WorkspaceItem& item : workspace.items) {
            if (item.serverId != serverId || item.tmuxSessionName != sessionName ||
                Workspace::canonicalSocket(item.socketName) != socket)
                continue;
            if (item.claudeConversationId != conversationId) {
                item.claudeConversationId = conversationId;
                workspaceChanged = true;
            }
            ProviderSessionRef ref = ProviderSessionRef::claude(conversationId, ownerUser);
            if (ref.isUsable() && item.providerSessionRef && item.providerSessionRef->isUsable())
                ref.mergeMissingMetadata(*item.providerSessionRef);
            if (item.providerSessionRef != ref) {
                item.providerSessionRef = ref;
                workspaceChanged = true;
            }
        }
        if (workspaceChanged)
            workspace.updatedAt = m_dependencies.clock();
        changed = changed || workspaceChanged;
    }
    if (!changed)
        return;
    workspaceList().workspaces.set(workspaces);
    workspaceList().saveWorkspaces();
}

} // namespace pelicarte
