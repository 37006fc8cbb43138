#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionLabels.h"
#include "PelicarteKit/model/SessionTitles.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include "PelicarteCore/model/TextOrder.h"
#include "PelicarteCore/policy/SessionRowKind.h"
#include "PelicarteCore/tmux/DeputyDirectoryParser.h"
#include "PelicarteCore/tmux/DeputySessionFilter.h"

#include <algorithm>

namespace pelicarte {

namespace {

bool attentionNeeded(AwaitingState state, bool rateLimited) {
    return state == AwaitingState::agentAwaitingDecision && !rateLimited;
}
bool stoppedAtLimit(AwaitingState state, bool rateLimited) {
    return state == AwaitingState::agentAwaitingDecision && rateLimited;
}
bool waitingForYou(AwaitingState state, bool) {
    return state == AwaitingState::agentReady || state == AwaitingState::agentReadyUserTyping;
}
bool inProgress(AwaitingState state, bool) {
    return state == AwaitingState::agentBusy;
}
bool brokenConnection(AwaitingState state, bool) {
    return state == AwaitingState::shellAfterAgent;
}

QString trimmedText(const QString& text) {
    return text.trimmed();
}

// Every listed session of the servers not hidden; a server's sessions in listing order.
template <typename Visit>
void forEachListedSession(const QHash<QUuid, QList<TmuxSession>>& byServer,
                          const QSet<QUuid>& hidden, Visit visit) {
    for (auto it = byServer.cbegin(); it != byServer.cend(); ++it)
        if (!hidden.contains(it.key()))
            for (const TmuxSession& session : it.value())
                visit(it.key(), session);
}

} // namespace

QList<SessionRef> AppModel::sampledGroup(bool (*keep)(AwaitingState, bool rateLimited)) const {
    const auto& rateLimited = statusSampling().rateLimitedSessionKeys.get();
    QList<SessionRef> refs;
    const auto& states = statusSampling().sessionStates.get();
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        const SessionStateKey& key = it.key();
        // Only a session awaiting a decision can be stopped at a limit: the others skip the lookup.
        const bool limited =
            it.value() == AwaitingState::agentAwaitingDecision && rateLimited.contains(key);
        if (!keep(it.value(), limited) || !shownInGroups(key.serverId, key.sessionName))
            continue;
        refs.append({key.serverId, key.sessionName, key.socketName, it.value(),
                     sessionCreatedAt(key.serverId, key.sessionName, key.socketName)});
    }
    return orderedByRecentActivity(stablyDeduped(refs));
}

QList<SessionRef> AppModel::attentionNeededSessions() const {
    return sampledGroup(attentionNeeded);
}

QList<SessionRef> AppModel::rateLimitedSessions() const {
    return sampledGroup(stoppedAtLimit);
}

QList<SessionRef> AppModel::waitingForYouSessions() const {
    return sampledGroup(waitingForYou);
}

QList<SessionRef> AppModel::inProgressSessions() const {
    return sampledGroup(inProgress);
}

QList<SessionRef> AppModel::brokenConnectionSessions() const {
    return sampledGroup(brokenConnection);
}

QList<SessionRef> AppModel::sessionsNeedingYou() const {
    return orderedNeedingYou(attentionNeededSessions(), rateLimitedSessions(),
                             waitingForYouSessions());
}

bool AppModel::hasListedTitle(const TmuxSession& session, const QUuid& serverId) const {
    return session.title && sessionLabels().isUsefulSessionTitle(*session.title, serverId);
}

QList<SessionRef> AppModel::otherTerminalSessions() const {
    QList<SessionRef> refs;
    forEachListedSession(
        sessionDirectory().sessionsByServerId.get(), sessionDirectory().hiddenServerIds.get(),
        [&](const QUuid& serverId, const TmuxSession& session) {
            if (!sessionLabels().sessionVisibleToCurrentViewer(serverId, session.name) ||
                DeputySessionFilter::isDeputySession(session.socketName, session.name))
                return;
            const SessionStateKey key{serverId, session.name, session.socketName};
            if (statusSampling().sessionStates.get().contains(key) ||
                statusSampling().hasEverSeenAgent(key) ||
                sessionTitles().liveSessionTitles.get().contains(
                    {serverId, session.name, session.socketName}) ||
                hasListedTitle(session, serverId))
                return;
            refs.append(
                {serverId, session.name, session.socketName, std::nullopt, session.createdAt});
        });
    return orderedByRecentActivity(stablyDeduped(refs));
}

QString AppModel::otherTerminalLabel(const SessionRef& ref) const {
    const TmuxSession* session = listedSession(ref.serverId, ref.sessionName, ref.socketName);
    if (!session)
        return ref.sessionName;
    // tmux titles a pane with the host name until a program sets one: that names no session.
    const bool useful =
        session->title && sessionLabels().isUsefulSessionTitle(*session->title, ref.serverId);
    return SessionRowKinds::otherTerminalLabel(useful ? session->title : std::nullopt,
                                               session->currentCommand, ref.sessionName);
}

QList<SessionRef> AppModel::deputySessions() const {
    QList<SessionRef> refs;
    forEachListedSession(
        sessionDirectory().sessionsByServerId.get(), sessionDirectory().hiddenServerIds.get(),
        [&](const QUuid& serverId, const TmuxSession& session) {
            if (!DeputySessionFilter::isDeputySession(session.socketName, session.name) ||
                !sessionLabels().sessionVisibleToCurrentViewer(serverId, session.name))
                return;
            const auto& states = statusSampling().sessionStates.get();
            const auto state = states.constFind({serverId, session.name, session.socketName});
            refs.append({serverId, session.name, session.socketName,
                         state == states.cend() ? std::nullopt : std::optional(*state),
                         session.createdAt});
        });
    return orderedByRecentActivity(stablyDedupedDeputies(refs));
}

std::optional<DeputyDirectoryCard> AppModel::deputyDirectoryCard(const QString& slug,
                                                                 const QUuid& serverId) const {
    QStringList hostnames;
    if (const auto remote = sessionDirectory().remoteHostnamesByServerId.get().constFind(serverId);
        remote != sessionDirectory().remoteHostnamesByServerId.get().cend())
        hostnames.append(*remote);
    if (const Server* server = savedServer(serverId))
        hostnames.append(server->hostname);
    return DeputyDirectoryParser::card(
        slug, hostnames, sessionDirectory().deputyDirectoryCardsByServerId.get().value(serverId));
}

QList<SessionRef> AppModel::stablyDedupedDeputies(const QList<SessionRef>& refs) const {
    struct Ranked {
        bool hasCard;
        bool hasLiveTitle;
        SessionRef ref;
    };
    QList<Ranked> ranked;
    ranked.reserve(refs.size());
    for (const SessionRef& ref : refs) {
        const auto slug = DeputySessionFilter::slug(ref.sessionName);
        ranked.append({slug && deputyDirectoryCard(*slug, ref.serverId).has_value(),
                       sessionTitles().liveSessionTitles.get().contains(
                           {ref.serverId, ref.sessionName, ref.socketName}),
                       ref});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.hasCard != b.hasCard)
            return a.hasCard;
        if (a.hasLiveTitle != b.hasLiveTitle)
            return a.hasLiveTitle;
        return TextOrder::compare(a.ref.serverId, b.ref.serverId) < 0;
    });
    const Workspace::ServerKey endpoint = workspaceList().endpointServerKey();
    QSet<QString> seen;
    QList<SessionRef> kept;
    for (const Ranked& entry : ranked) {
        const SessionRef& ref = entry.ref;
        const QString key = endpoint(ref.serverId) + QLatin1Char('|') +
                            ref.socketName.value_or(QString()) + QLatin1Char('|') + ref.sessionName;
        if (!seen.contains(key)) {
            seen.insert(key);
            kept.append(ref);
        }
    }
    return kept;
}

QString AppModel::deputyLabel(const SessionRef& ref) const {
    const auto slug = DeputySessionFilter::slug(ref.sessionName);
    if (!slug)
        return ref.sessionName;
    if (const auto card = deputyDirectoryCard(*slug, ref.serverId))
        if (const QString name = trimmedText(card->name); !name.isEmpty())
            return name;
    return DeputySessionFilter::fallbackDisplayName(*slug);
}

std::optional<QString> AppModel::deputyDescription(const SessionRef& ref) const {
    const auto slug = DeputySessionFilter::slug(ref.sessionName);
    const auto card = slug ? deputyDirectoryCard(*slug, ref.serverId) : std::nullopt;
    const QString description = card ? trimmedText(card->description) : QString();
    return description.isEmpty() ? std::nullopt : std::optional(description);
}

std::optional<QString> AppModel::deputySubtitle(const SessionRef& ref) const {
    const Server* server = savedServer(ref.serverId);
    const QString serverName = server ? trimmedText(server->displayName) : QString();
    const std::optional<QString> description = deputyDescription(ref);
    if (description && !serverName.isEmpty())
        return serverName + QStringLiteral(" \u00B7 ") + *description;
    if (description)
        return description;
    return serverName.isEmpty() ? std::nullopt : std::optional(serverName);
}

bool AppModel::sessionBelongsOnlyInOtherTerminals(const QUuid& serverId, const QString& sessionName,
                                                  const std::optional<QString>& socketName) const {
    const SessionStateKey key{serverId, sessionName, socketName};
    if (!statusSampling().recentScrollbackTails().contains(key) ||
        statusSampling().sessionStates.get().contains(key) ||
        statusSampling().hasEverSeenAgent(key) ||
        sessionTitles().liveSessionTitles.get().contains({serverId, sessionName, socketName}))
        return false;
    const TmuxSession* session = listedSession(serverId, sessionName, socketName);
    return !(session && hasListedTitle(*session, serverId));
}

QList<WorkspaceItem> AppModel::visibleWorkspaceItems(const Workspace& workspace) const {
    QList<WorkspaceItem> shown;
    for (const WorkspaceItem& item : workspace.items) {
        const bool named = !trimmedText(item.cachedTitle.value_or(QString())).isEmpty() ||
                           !item.claudeConversationId.value_or(QString()).isEmpty() ||
                           !sessionBelongsOnlyInOtherTerminals(item.serverId, item.tmuxSessionName,
                                                               item.socketName);
        if (named && !DeputySessionFilter::isDeputySession(item.socketName, item.tmuxSessionName))
            shown.append(item);
    }
    return shown;
}

QList<SessionRef> AppModel::sessionRefsInWorkspace(const QUuid& workspaceId) const {
    const qsizetype index = workspaceList().workspaceIndex(workspaceId);
    return index < 0
               ? QList<SessionRef>()
               : sessionRefsFrom(visibleWorkspaceItems(workspaceList().workspaces.get().at(index)));
}

QList<SessionRef> AppModel::sessionRefs(PseudoWorkspaceKind group) const {
    switch (group) {
    case PseudoWorkspaceKind::attentionNeeded:
        return attentionNeededSessions();
    case PseudoWorkspaceKind::rateLimited:
        return rateLimitedSessions();
    case PseudoWorkspaceKind::waitingForYou:
        return sessionsNeedingYou();
    case PseudoWorkspaceKind::inProgress:
        return inProgressSessions();
    case PseudoWorkspaceKind::starred:
        return starredSessionRefs();
    case PseudoWorkspaceKind::recentlyUsed:
        return recentlyUsedSessionRefsOrdered();
    case PseudoWorkspaceKind::brokenConnections:
        return brokenConnectionSessions();
    case PseudoWorkspaceKind::otherTerminals:
        return otherTerminalSessions();
    case PseudoWorkspaceKind::deputies:
        return deputySessions();
    case PseudoWorkspaceKind::detachedConversations:
    case PseudoWorkspaceKind::tags:
        break;
    }
    return {};
}

} // namespace pelicarte
