// One-click recovery of an ended session, and the lookups that tell what conversation it held.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ConnectionState.h"
#include "PelicarteKit/model/Favorites.h"
#include "PelicarteKit/model/RecoveryClaim.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionLabels.h"
#include "PelicarteKit/model/SessionTitles.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include "PelicarteCore/tmux/TmuxCommands.h"

#include <QPointer>

namespace pelicarte {

namespace {

OneClickRecoverError quickRecoverFailure(OneClickRecoverError::Kind kind, QString detail = {}) {
    return {kind, std::move(detail)};
}

} // namespace

QuickRecoveryTarget AppModel::quickRecoveryTarget(const QUuid& serverId, const QString& sessionName,
                                                  const std::optional<QString>& socketName) const {
    QuickRecoveryTarget target;
    const std::optional<ProviderSessionRef> ref =
        sessionLabels().bestKnownProviderSessionRef(serverId, sessionName, socketName);
    if (!ref || !ref->isUsable())
        return target;
    switch (ref->agentKind) {
    case AgentKind::claude:
        target.kind = QuickRecoveryTarget::Kind::claude;
        target.claudeRef = *ref;
        break;
    case AgentKind::codex:
    case AgentKind::gemini:
    case AgentKind::qwen:
        target.kind = QuickRecoveryTarget::Kind::agent;
        target.entry.sessionId = ref->sessionId;
        target.entry.title =
            AgentProfile::forKind(ref->agentKind).displayName + QStringLiteral(" conversation");
        target.entry.ownerUser = ref->ownerUser;
        target.entry.resumeProfile = ref->resumeProfile;
        target.entry.agentKind = ref->agentKind;
        break;
    default:
        target.kind = QuickRecoveryTarget::Kind::unsupported;
        target.unsupportedKind = ref->agentKind;
        break;
    }
    return target;
}

QCoro::Task<OneClickRecoverOutcome> AppModel::quickRecoverSession(QUuid serverId,
                                                                  QString sessionName,
                                                                  std::optional<QString> socketName,
                                                                  std::optional<QUuid> fileInto,
                                                                  AppModelTaskScope scope) {
    const QuickRecoveryTarget target = quickRecoveryTarget(serverId, sessionName, socketName);
    switch (target.kind) {
    case QuickRecoveryTarget::Kind::unsupported:
        co_return quickRecoverFailure(OneClickRecoverError::Kind::unsupportedProvider);
    case QuickRecoveryTarget::Kind::unknown:
        co_return quickRecoverFailure(OneClickRecoverError::Kind::noIdentifyingInfo);
    case QuickRecoveryTarget::Kind::claude:
        co_return co_await quickRecoverClaudeSession(serverId, sessionName, socketName, fileInto,
                                                     target.claudeRef, scope);
    case QuickRecoveryTarget::Kind::agent:
        break;
    }
    std::optional<QString> name;
    try {
        name = co_await recoverAgentSession(serverId, target.entry, fileInto, scope);
    } catch (const CancellationError&) {
        co_return quickRecoverFailure(OneClickRecoverError::Kind::cancelled);
    }
    if (!name)
        co_return quickRecoverFailure(OneClickRecoverError::Kind::helperMissing);
    co_return OneClickRecoverResult{*name, OneClickRecoverResult::Strategy::exactSessionId,
                                    QStringLiteral("Resumed the same ") +
                                        AgentProfile::forKind(target.entry.agentKind).displayName +
                                        QStringLiteral(" conversation on a fresh terminal.")};
}

QCoro::Task<OneClickRecoverOutcome> AppModel::quickRecoverClaudeSession(
    QUuid serverId, QString sessionName, std::optional<QString> socketName,
    std::optional<QUuid> fileInto, std::optional<ProviderSessionRef> providerRef,
    AppModelTaskScope scope) {
    const Server* server = savedServer(serverId);
    if (!server)
        co_return quickRecoverFailure(OneClickRecoverError::Kind::other,
                                      QStringLiteral("Server is no longer in the saved list."));
    const std::optional<ProviderSessionRef> ref =
        providerRef
            ? providerRef
            : sessionLabels().bestKnownProviderSessionRef(serverId, sessionName, socketName);
    if (!ref || !ref->isUsable())
        co_return quickRecoverFailure(OneClickRecoverError::Kind::noIdentifyingInfo);
    if (ref->agentKind != AgentKind::claude)
        co_return quickRecoverFailure(OneClickRecoverError::Kind::unsupportedProvider);
    co_return co_await quickRecoverClaudeSessionOn(*server, sessionName, socketName, fileInto, *ref,
                                                   scope);
}

QCoro::Task<OneClickRecoverOutcome> AppModel::quickRecoverClaudeSessionOn(
    Server server, QString sessionName, std::optional<QString> socketName,
    std::optional<QUuid> fileInto, ProviderSessionRef ref, AppModelTaskScope scope) {
    const RecoveryClaim terminal(*this, &DetachedSessions::recoveringTerminalIds,
                                 SessionWindowKey{server.id, sessionName, socketName, {}}.id());
    const RecoveryClaim conversation(*this, &DetachedSessions::recoveringConversationIds,
                                     ref.sessionId);
    if (!terminal.held() || !conversation.held())
        co_return quickRecoverFailure(OneClickRecoverError::Kind::cancelled);
    const QString name = recoveredSessionName(server.id, ref.sessionId);
    const ConnectionStateAttempt attempt =
        beginConnectionStateAttempt(server.id, SessionWriteSource::recovery);
    const std::optional<QString> owner = resolvedClaudeOwnerUser(
        server.id, sessionName, socketName, LiveTitleKey{server.id, sessionName, socketName});
    const bool rescue = isSessionUUID(ref.sessionId);
    const RecoveryStart start{QStringLiteral("quickRecoverClaudeSession"),
                              recoveryLauncherCheck(QStringLiteral("kcr")),
                              [&](const QString& kcrPath) -> std::optional<QString> {
                                  return TmuxCommands::buildQuickRecoverCommand(
                                      name, kcrPath, ref.sessionId, owner, rescue);
                              }};
    const QPointer<AppModel> alive(this);
    std::exception_ptr failure;
    RecoveredSessionStart started = RecoveredSessionStart::launcherMissing;
    try {
        started =
            co_await startRecoveredSession(server, attempt, name, start, fileInto, nullptr, scope);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && isCancellation(failure)) {
        if (alive)
            cancelConnectionStateAttempt(attempt);
        co_return quickRecoverFailure(OneClickRecoverError::Kind::cancelled);
    }
    if (failure) {
        if (alive)
            finishConnectionStateAttempt(attempt,
                                         ConnectionState::failed(server.id, diagnosticOf(failure)));
        co_return quickRecoverFailure(OneClickRecoverError::Kind::other, rawMessageOf(failure));
    }
    if (started == RecoveredSessionStart::launcherMissing)
        co_return quickRecoverFailure(OneClickRecoverError::Kind::helperMissing);
    if (started == RecoveredSessionStart::notShown)
        co_return quickRecoverFailure(OneClickRecoverError::Kind::sessionDidNotAppear, name);
    QString hint =
        rescue ? QStringLiteral("Resumed the same conversation on a fresh, healthy account.")
               : QStringLiteral("Resuming the exact conversation that was in this terminal.");
    if (sessionName.startsWith(QLatin1String("kcssh-")))
        hint += QStringLiteral(" (This conversation came from a remote-on-Mac tunnel, so the "
                               "account swap only applies to the new terminal on this server — "
                               "not to the original Mac session.)");
    co_return OneClickRecoverResult{name, OneClickRecoverResult::Strategy::exactSessionId, hint};
}

std::optional<AppModel::OneClickRecoverHint>
AppModel::oneClickRecoverHint(const QUuid& serverId, const QString& sessionName,
                              const std::optional<QString>& socketName) const {
    using Strategy = OneClickRecoverResult::Strategy;
    if (const std::optional<QString> id =
            sessionLabels().bestKnownConversationId(serverId, sessionName, socketName))
        return OneClickRecoverHint{*id, Strategy::exactSessionId};
    const auto useful = [&](const std::optional<QString>& title) {
        return title && !title->isEmpty() && sessionLabels().isUsefulSessionTitle(*title, serverId);
    };
    const std::optional<QString> live = sessionTitles().liveSessionTitles.get().value(
        LiveTitleKey{serverId, sessionName, socketName});
    if (useful(live))
        return OneClickRecoverHint{*live, Strategy::titleSearch};
    for (const TmuxSession& session : sessionDirectory().sessionsByServerId.get().value(serverId)) {
        if (session.name != sessionName || session.socketName != socketName)
            continue;
        if (useful(session.title))
            return OneClickRecoverHint{*session.title, Strategy::titleSearch};
        break;
    }
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    for (const Workspace& workspace : workspaceList().workspaces.get())
        for (const WorkspaceItem& item : workspace.items)
            if (item.serverId == serverId && item.tmuxSessionName == sessionName &&
                Workspace::canonicalSocket(item.socketName) == socket && useful(item.cachedTitle))
                return OneClickRecoverHint{*item.cachedTitle, Strategy::titleSearch};
    return std::nullopt;
}

std::optional<QString> AppModel::resolvedClaudeOwnerUser(const QUuid& serverId,
                                                         const QString& sessionName,
                                                         const std::optional<QString>& socketName,
                                                         const LiveTitleKey& exactKey) const {
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    const auto& owners = sessionTitles().claudeOwnerUsersByTmux.get();
    for (const LiveTitleKey& key : {exactKey, LiveTitleKey{serverId, sessionName, std::nullopt},
                                    LiveTitleKey{serverId, sessionName, socket}})
        if (const auto owner = owners.constFind(key);
            owner != owners.cend() && !owner->trimmed().isEmpty())
            return owner->trimmed();
    for (const Workspace& workspace : workspaceList().workspaces.get())
        for (const WorkspaceItem& item : workspace.items) {
            if (item.serverId != serverId || item.tmuxSessionName != sessionName ||
                Workspace::canonicalSocket(item.socketName) != socket)
                continue;
            const std::optional<ProviderSessionRef>& ref = item.providerSessionRef;
            const QString owner = ref ? ref->ownerUser.value_or(QString()).trimmed() : QString();
            if (!ref || ref->agentKind != AgentKind::claude || owner.isEmpty())
                continue;
            const QString itemId = item.claudeConversationId.value_or(QString()).trimmed();
            if (itemId.isEmpty() ||
                itemId.compare(ref->sessionId.trimmed(), Qt::CaseInsensitive) == 0)
                return owner;
        }
    return std::nullopt;
}

} // namespace pelicarte
