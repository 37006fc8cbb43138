// Recovering conversations into new sessions: the listing of what a server can resume, the
// recovery through the launchers, the one-click recovery of an ended session, and marking a
// session done by asking its agent to rename the session and exit.
#include "PelicarteKit/recovery/SessionRecovery.h"
#include "PelicarteCore/model/LiveTitleKey.h"
#include "PelicarteKit/background/DetachedRefreshing.h"
#include "PelicarteKit/creation/SessionCreationAsking.h"
#include "PelicarteKit/detached/DetachedConversationsReading.h"
#include "PelicarteKit/discovery/SessionDiscoveryAsking.h"
#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/events/PublishedChanges.h"
#include "PelicarteKit/events/Sleeping.h"
#include "PelicarteKit/recovery/RecoveryClaim.h"
#include "PelicarteKit/sampling/StatusSamplingAsking.h"
#include "PelicarteKit/servers/BackgroundClose.h"
#include "PelicarteKit/servers/ConnectionErrors.h"
#include "PelicarteKit/servers/ConnectionState.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/titles/SessionTitlesAsking.h"
#include "PelicarteKit/titles/SessionTitlesReading.h"
#include "PelicarteKit/workspacelist/WorkspaceListAsking.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include "PelicarteCore/concurrency/WhileAlive.h"
#include "PelicarteCore/model/SessionWindowKey.h"
#include "PelicarteCore/model/Workspace.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/status/SessionStatus.h"
#include "PelicarteCore/tmux/AgentProfile.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QPointer>
#include <QRegularExpression>

#include <limits>

namespace pelicarte {

namespace {

constexpr double recoveredSessionPresenceTimeout = 5.0;

// Trimmed; none when blank.
std::optional<QString> recoverTrimmedOwner(const std::optional<QString>& owner) {
    const QString trimmed = owner.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

OneClickRecoverError quickRecoverFailure(OneClickRecoverError::Kind kind, QString detail = {}) {
    return {kind, std::move(detail)};
}

constexpr std::chrono::milliseconds markDoneProbeDelay{1200};
constexpr int markDoneCaptureLines = 200;

QString markDoneName(const QString& displayName, const QString& sessionName) {
    const QString trimmed = displayName.trimmed();
    const QString name = trimmed.isEmpty() ? sessionName : trimmed;
    return name.toLower().startsWith(QLatin1String("done - ")) ? name
                                                               : QStringLiteral("done - ") + name;
}

// A bare shell would run what is typed as a command, so only a pane showing the agent counts.
bool markDonePaneShowsAgent(const QString& pane) {
    const std::optional<AwaitingState> state =
        SessionStatus::detect({.scrollbackTail = pane, .hasEverSeenAgent = true});
    return state && *state != AwaitingState::shellAfterAgent;
}

} // namespace

SessionRecovery::SessionRecovery(Sources sources) : m_sources(std::move(sources)) {}

void SessionRecovery::sortRecoverableSessions(QList<KCRScriptParser::Entry>& entries) {
    const auto recency = [](const KCRScriptParser::Entry& entry) {
        return entry.recencySeconds().value_or(std::numeric_limits<double>::max());
    };
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const KCRScriptParser::Entry& a, const KCRScriptParser::Entry& b) {
                         const double ra = recency(a);
                         const double rb = recency(b);
                         if (ra != rb)
                             return ra < rb;
                         return a.title < b.title;
                     });
}

QCoro::Task<QList<KCRScriptParser::Entry>>
SessionRecovery::listRecoverableSessions(QUuid serverId, AppModelTaskScope scope) {
    co_return co_await listOnServer(serverId, [&](const TmuxService& service) {
        return listEveryAgent(service, scope.cancellation());
    });
}

QCoro::Task<QList<KCRScriptParser::Entry>>
SessionRecovery::listRecoverableClaudeSessions(QUuid serverId, AppModelTaskScope scope) {
    co_return co_await listOnServer(serverId, [&](const TmuxService& service) {
        return service.listRecoverableClaudeSessions(scope.cancellation());
    });
}

QCoro::Task<QList<KCRScriptParser::Entry>> SessionRecovery::listOnServer(QUuid serverId,
                                                                         Listing listing) {
    const Server* found = m_sources.savedServers.savedServer(serverId);
    if (!found)
        co_return {};
    const std::shared_ptr<SSHConnection> connection =
        co_await whileAlive(this, m_sources.connections.connectTo(*found));
    const BackgroundClose closing{connection};
    const TmuxService service(connection);
    co_return co_await whileAlive(this, listing(service));
}

QCoro::Task<QList<KCRScriptParser::Entry>>
SessionRecovery::listEveryAgent(const TmuxService& service, CancellationToken cancellation) {
    QList<KCRScriptParser::Entry> entries;
    int answered = 0;
    std::exception_ptr firstError;
    const auto gather =
        [&](QCoro::Task<QList<KCRScriptParser::Entry>> listing) -> QCoro::Task<void> {
        try {
            entries += co_await whileAlive(this, std::move(listing));
            ++answered;
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    };
    co_await gather(service.listRecoverableClaudeSessions(cancellation));
    for (const AgentKind kind : AgentProfile::resumableNonClaudeKinds())
        co_await gather(service.listResumableAgentSessions(kind, cancellation));
    if (answered == 0 && firstError)
        std::rethrow_exception(firstError);
    sortRecoverableSessions(entries);
    co_return entries;
}

QString SessionRecovery::recoveredSessionName(const QUuid& serverId,
                                              const QString& conversationId) const {
    const QString base = QStringLiteral("recover-") + conversationId.left(8);
    QSet<QString> taken;
    for (const TmuxSession& session :
         m_sources.directory.sessionsByServerId().get().value(serverId))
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

QString SessionRecovery::recoveryLauncherCheck(const QString& launcher) {
    return QStringLiteral("bash -lc 'command -v ") + launcher +
           QStringLiteral("' 2>/dev/null || true");
}

bool SessionRecovery::isSessionUUID(const QString& text) {
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    const QString trimmed = text.trimmed();
    return trimmed.size() == 36 && uuid.match(trimmed).hasMatch();
}

QCoro::Task<std::optional<QString>>
SessionRecovery::recoverClaudeSession(QUuid serverId, QString sessionId,
                                      std::optional<QString> ownerUser,
                                      std::optional<QUuid> fileInto, AppModelTaskScope scope) {
    const Server* found = m_sources.savedServers.savedServer(serverId);
    if (!found)
        co_return std::nullopt;
    const Server server = *found;
    const RecoveryClaim claim(*this, RecoveryClaim::Kind::conversation, sessionId);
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
        m_sources.sessionTitlesAsking.noteSessionConversation(key, sessionId);
        persistConversationId(sessionId, serverId, name, std::nullopt, ownerUser);
        if (const std::optional<QString> owner = recoverTrimmedOwner(ownerUser))
            m_sources.sessionTitlesAsking.noteSessionConversationOwner(key, *owner);
        m_sources.detachedRefreshing.rebuildDetachedClaudeSessions();
        co_return;
    };
    co_return co_await recoverUnderNewTerminalAttempt(server, name, start, fileInto, remember,
                                                      scope);
}

QCoro::Task<std::optional<QString>>
SessionRecovery::recoverAgentSession(QUuid serverId, KCRScriptParser::Entry entry,
                                     std::optional<QUuid> fileInto, AppModelTaskScope scope) {
    const Server* found = m_sources.savedServers.savedServer(serverId);
    if (!found)
        co_return std::nullopt;
    const Server server = *found;
    const QString launcher = AgentProfile::forKind(entry.agentKind).resumeLauncher();
    static const QStringList allowed{QStringLiteral("kxr"), QStringLiteral("kgr"),
                                     QStringLiteral("kqr")};
    if (!allowed.contains(launcher))
        co_return std::nullopt;
    const RecoveryClaim claim(*this, RecoveryClaim::Kind::conversation, entry.sessionId);
    if (!claim.held())
        co_return std::nullopt;
    const QString name = recoveredSessionName(serverId, entry.sessionId);
    RecoveryStart start{QStringLiteral("recoverAgentSession"), recoveryLauncherCheck(launcher),
                        [&](const QString&) {
                            return TmuxCommands::buildAgentRecoverCommand(
                                name, launcher, entry.sessionId, entry.ownerUser,
                                entry.resumeProfile);
                        }};
    co_return co_await recoverUnderNewTerminalAttempt(server, name, start, fileInto, nullptr,
                                                      scope);
}

QCoro::Task<std::optional<QString>>
SessionRecovery::recoverDetachedConversation(DetachedConversationRef ref,
                                             std::optional<QUuid> fileInto) {
    const DetachedConversationRef chosen =
        m_sources.detachedConversations.bestAvailableDetachedRef(ref);
    if (chosen.entry.agentKind == AgentKind::claude)
        co_return co_await recoverClaudeSession(chosen.serverId, chosen.entry.sessionId,
                                                chosen.entry.ownerUser, fileInto);
    co_return co_await recoverAgentSession(chosen.serverId, chosen.entry, fileInto);
}

QCoro::Task<std::optional<QString>>
SessionRecovery::recoverUnderNewTerminalAttempt(Server server, QString name, RecoveryStart start,
                                                std::optional<QUuid> fileInto,
                                                AfterFiling afterFiling, AppModelTaskScope scope) {
    co_return co_await m_sources.sessionCreation.underNewTerminalAttempt(
        server.id,
        [&](const ConnectionStateAttempt& attempt) -> QCoro::Task<std::optional<QString>> {
            if (co_await startRecoveredSession(server, attempt, name, start, fileInto, afterFiling,
                                               scope) != RecoveredSessionStart::shown)
                co_return std::nullopt;
            co_return name;
        },
        SessionWriteSource::recovery);
}

QCoro::Task<SessionRecovery::RecoveredSessionStart> SessionRecovery::startRecoveredSession(
    const Server& server, const ConnectionStateAttempt& attempt, QString name, RecoveryStart start,
    std::optional<QUuid> fileInto, AfterFiling afterFiling, AppModelTaskScope scope) {
    const std::shared_ptr<SSHConnection> connection =
        co_await whileAlive(this, m_sources.connections.connectTo(server));
    const BackgroundClose closing{connection};
    const QString launcherPath =
        (co_await whileAlive(this, connection->runCommand(start.site + QStringLiteral("#01"),
                                                          start.launcherCheck, scope)))
            .trimmed();
    const std::optional<QString> command =
        launcherPath.isEmpty() ? std::nullopt : start.startCommand(launcherPath);
    if (!command) {
        m_sources.connections.finishConnectionStateAttempt(attempt,
                                                           ConnectionState::connected(server.id));
        co_return RecoveredSessionStart::launcherMissing;
    }
    co_await whileAlive(
        this, connection->runCommand(start.site + QStringLiteral("#02"), *command, scope));
    // The launcher may exit at once; only a session that showed is filed and remembered.
    const bool present = co_await whileAlive(
        this, m_sources.sessionCreation.pollForNewTmuxSession(
                  connection, name, recoveredSessionPresenceTimeout, std::nullopt, scope));
    const TmuxService service(connection);
    const QList<TmuxSession> fresh =
        co_await whileAlive(this, service.listSessions(scope.cancellation()));
    const QList<TmuxSession> merged = m_sources.discovery.mergeSessionList(server.id, fresh);
    if (m_sources.connections.isCurrent(attempt.dataLease) &&
        entryDiffers(m_sources.directory.sessionsByServerId().get(), server.id,
                     std::optional(merged)))
        m_sources.discovery.adoptRoster(server.id, merged);
    m_sources.connections.finishConnectionStateAttempt(attempt,
                                                       ConnectionState::connected(server.id));
    if (!present)
        co_return RecoveredSessionStart::notShown;
    m_sources.sessionCreation.fileNewSession(server.id, name, std::nullopt, fileInto);
    m_sources.workspaceListAsking.backfillUnfiledSessions(server.id, m_sources.otherTerminals);
    m_sources.sessionTitlesAsking.backfillCachedTitles(server.id);
    co_await whileAlive(this, m_sources.sessionTitlesAsking.applySidecarTitles(
                                  server.id, service, scope.cancellation()));
    if (afterFiling)
        co_await whileAlive(this, afterFiling(service));
    co_return RecoveredSessionStart::shown;
}

void SessionRecovery::persistConversationId(const QString& conversationId, const QUuid& serverId,
                                            const QString& sessionName,
                                            const std::optional<QString>& socketName,
                                            const std::optional<QString>& ownerUser) {
    if (conversationId.isEmpty())
        return;
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    const bool changed = m_sources.workspaceListAsking.changeItems([&](WorkspaceItem& item) {
        if (item.serverId != serverId || item.tmuxSessionName != sessionName ||
            Workspace::canonicalSocket(item.socketName) != socket)
            return false;
        bool itemChanged = false;
        if (item.claudeConversationId != conversationId) {
            item.claudeConversationId = conversationId;
            itemChanged = true;
        }
        ProviderSessionRef ref = ProviderSessionRef::claude(conversationId, ownerUser);
        if (ref.isUsable() && item.providerSessionRef && item.providerSessionRef->isUsable())
            ref.mergeMissingMetadata(*item.providerSessionRef);
        if (item.providerSessionRef != ref) {
            item.providerSessionRef = ref;
            itemChanged = true;
        }
        return itemChanged;
    });
    if (changed)
        m_sources.workspaceListAsking.saveWorkspaces();
}

QuickRecoveryTarget
SessionRecovery::quickRecoveryTarget(const QUuid& serverId, const QString& sessionName,
                                     const std::optional<QString>& socketName) const {
    QuickRecoveryTarget target;
    const std::optional<ProviderSessionRef> ref =
        m_sources.labels.bestKnownProviderSessionRef(serverId, sessionName, socketName);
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

QCoro::Task<OneClickRecoverOutcome>
SessionRecovery::quickRecoverSession(QUuid serverId, QString sessionName,
                                     std::optional<QString> socketName,
                                     std::optional<QUuid> fileInto, AppModelTaskScope scope) {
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

QCoro::Task<OneClickRecoverOutcome> SessionRecovery::quickRecoverClaudeSession(
    QUuid serverId, QString sessionName, std::optional<QString> socketName,
    std::optional<QUuid> fileInto, std::optional<ProviderSessionRef> providerRef,
    AppModelTaskScope scope) {
    const Server* server = m_sources.savedServers.savedServer(serverId);
    if (!server)
        co_return quickRecoverFailure(OneClickRecoverError::Kind::other,
                                      QStringLiteral("Server is no longer in the saved list."));
    const std::optional<ProviderSessionRef> ref =
        providerRef
            ? providerRef
            : m_sources.labels.bestKnownProviderSessionRef(serverId, sessionName, socketName);
    if (!ref || !ref->isUsable())
        co_return quickRecoverFailure(OneClickRecoverError::Kind::noIdentifyingInfo);
    if (ref->agentKind != AgentKind::claude)
        co_return quickRecoverFailure(OneClickRecoverError::Kind::unsupportedProvider);
    co_return co_await quickRecoverClaudeSessionOn(*server, sessionName, socketName, fileInto, *ref,
                                                   scope);
}

QCoro::Task<OneClickRecoverOutcome> SessionRecovery::quickRecoverClaudeSessionOn(
    Server server, QString sessionName, std::optional<QString> socketName,
    std::optional<QUuid> fileInto, ProviderSessionRef ref, AppModelTaskScope scope) {
    const RecoveryClaim terminal(*this, RecoveryClaim::Kind::terminal,
                                 SessionWindowKey{server.id, sessionName, socketName, {}}.id());
    const RecoveryClaim conversation(*this, RecoveryClaim::Kind::conversation, ref.sessionId);
    if (!terminal.held() || !conversation.held())
        co_return quickRecoverFailure(OneClickRecoverError::Kind::cancelled);
    const QString name = recoveredSessionName(server.id, ref.sessionId);
    const ConnectionStateAttempt attempt =
        m_sources.connections.beginConnectionStateAttempt(server.id, SessionWriteSource::recovery);
    const std::optional<QString> owner = m_sources.labels.resolvedClaudeOwnerUser(
        server.id, sessionName, socketName, LiveTitleKey{server.id, sessionName, socketName});
    const bool rescue = isSessionUUID(ref.sessionId);
    const RecoveryStart start{QStringLiteral("quickRecoverClaudeSession"),
                              recoveryLauncherCheck(QStringLiteral("kcr")),
                              [&](const QString& kcrPath) -> std::optional<QString> {
                                  return TmuxCommands::buildQuickRecoverCommand(
                                      name, kcrPath, ref.sessionId, owner, rescue);
                              }};
    const QPointer<SessionRecovery> alive(this);
    std::exception_ptr failure;
    RecoveredSessionStart started = RecoveredSessionStart::launcherMissing;
    try {
        started =
            co_await startRecoveredSession(server, attempt, name, start, fileInto, nullptr, scope);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && ConnectionErrors::isCancellation(failure)) {
        if (alive)
            m_sources.connections.cancelConnectionStateAttempt(attempt);
        co_return quickRecoverFailure(OneClickRecoverError::Kind::cancelled);
    }
    if (failure) {
        if (alive)
            m_sources.connections.finishConnectionStateAttempt(
                attempt,
                ConnectionState::failed(server.id, ConnectionErrors::diagnosticOf(failure)));
        co_return quickRecoverFailure(OneClickRecoverError::Kind::other,
                                      ConnectionErrors::rawMessageOf(failure));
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

std::optional<SessionRecovery::OneClickRecoverHint>
SessionRecovery::oneClickRecoverHint(const QUuid& serverId, const QString& sessionName,
                                     const std::optional<QString>& socketName) const {
    using Strategy = OneClickRecoverResult::Strategy;
    if (const std::optional<QString> id =
            m_sources.labels.bestKnownConversationId(serverId, sessionName, socketName))
        return OneClickRecoverHint{*id, Strategy::exactSessionId};
    const auto useful = [&](const std::optional<QString>& title) {
        return title && !title->isEmpty() &&
               m_sources.labels.isUsefulSessionTitle(*title, serverId);
    };
    const std::optional<QString> live = m_sources.sessionTitles.liveSessionTitles().get().value(
        LiveTitleKey{serverId, sessionName, socketName});
    if (useful(live))
        return OneClickRecoverHint{*live, Strategy::titleSearch};
    for (const TmuxSession& session :
         m_sources.directory.sessionsByServerId().get().value(serverId)) {
        if (session.name != sessionName || session.socketName != socketName)
            continue;
        if (useful(session.title))
            return OneClickRecoverHint{*session.title, Strategy::titleSearch};
        break;
    }
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    for (const Workspace& workspace : m_sources.workspaceList.workspaces().get())
        for (const WorkspaceItem& item : workspace.items)
            if (item.serverId == serverId && item.tmuxSessionName == sessionName &&
                Workspace::canonicalSocket(item.socketName) == socket && useful(item.cachedTitle))
                return OneClickRecoverHint{*item.cachedTitle, Strategy::titleSearch};
    return std::nullopt;
}

std::optional<QSet<QString>> SessionRecovery::parseTmuxSessionNames(const QString& probeOutput) {
    const qsizetype begin = probeOutput.indexOf(TmuxCommands::sessionNamesBegin);
    const qsizetype end = probeOutput.indexOf(TmuxCommands::sessionNamesEnd);
    if (begin < 0 || end < 0 || end < begin + TmuxCommands::sessionNamesBegin.size())
        return std::nullopt;
    QSet<QString> names;
    const qsizetype from = begin + TmuxCommands::sessionNamesBegin.size();
    for (const QString& piece :
         probeOutput.mid(from, end - from).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        qsizetype first = 0;
        qsizetype last = piece.size();
        while (first < last && (piece[first] == u' ' || piece[first] == u'\t'))
            ++first;
        while (last > first && (piece[last - 1] == u' ' || piece[last - 1] == u'\t'))
            --last;
        if (last > first)
            names.insert(piece.mid(first, last - first));
    }
    return names;
}

QCoro::Task<SessionRecovery::MarkDoneResult>
SessionRecovery::markSessionDone(QUuid serverId, QString sessionName,
                                 std::optional<QString> socketName, QString displayName,
                                 AppModelTaskScope scope) {
    const Server* found = m_sources.savedServers.savedServer(serverId);
    if (!found)
        co_return MarkDoneResult::failed;
    const Server server = *found;
    const QString doneName = markDoneName(displayName, sessionName);
    const QString command = TmuxCommands::buildMarkDoneCommand(
        sessionName, doneName, socketName, 2,
        m_sources.labels.agentProfile(serverId, sessionName, socketName));
    const QString probe = TmuxCommands::sessionNamesProbe(socketName);
    std::exception_ptr failure;
    std::optional<QSet<QString>> names;
    bool agentShown = false;
    try {
        const std::shared_ptr<SSHConnection> connection =
            co_await whileAlive(this, m_sources.connections.connectTo(server));
        const BackgroundClose closing{connection};
        const std::optional<QString> pane = co_await whileAlive(
            this, connection->runCommandOptional(QStringLiteral("markSessionDone#01"),
                                                 TmuxCommands::capturePaneScrollback(
                                                     sessionName, socketName, markDoneCaptureLines),
                                                 scope));
        agentShown = pane && markDonePaneShowsAgent(*pane);
        if (agentShown) {
            co_await whileAlive(
                this, connection->runCommand(QStringLiteral("markSessionDone#02"), command, scope));
            co_await whileAlive(this, m_sources.commandPollingSleep.sleep(markDoneProbeDelay,
                                                                          scope.cancellation()));
            const std::optional<QString> output = co_await whileAlive(
                this,
                connection->runCommandOptional(QStringLiteral("markSessionDone#03"), probe, scope));
            names = parseTmuxSessionNames(output.value_or(QString()));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return ConnectionErrors::isCancellation(failure) ? MarkDoneResult::cancelled
                                                            : MarkDoneResult::failed;
    if (!agentShown)
        co_return MarkDoneResult::failed;
    // Only a list that was read can confirm; a list showing neither name means the session ended.
    if (!names)
        co_return MarkDoneResult::couldNotConfirm;
    if (!names->contains(doneName) && names->contains(sessionName))
        co_return MarkDoneResult::couldNotConfirm;
    // The agent exited as asked: its session, under either name, is done, not broken.
    for (const QString& name : {sessionName, doneName})
        m_sources.statusSamplingAsking.noteAgentEndedOnRequest({serverId, name, socketName});
    co_return MarkDoneResult::markedDone;
}

} // namespace pelicarte
