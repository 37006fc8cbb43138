/*
 * Answers questions about a tmux session (its label, visibility, conversation, owner, agent) by
 * reading other components' current values at the time of the call; no result is cached here, so
 * two calls may differ once a source has changed. The displayLabel overloads collect whatever
 * titles their argument offers and meet in resolvedDisplayLabel, which adds the shared ones and
 * lets SessionNameResolver choose. A session is addressed by server, name and optional socket.
 * Some lookups need the socket exactly as given, while others also try its other spellings or
 * compare canonical forms, so keep a method's way of matching when changing it.
 */
#include "PelicarteKit/sessionrows/SessionLabels.h"
#include "PelicarteKit/sessiongroups/SessionGroupsReading.h"

#include "PelicarteKit/discovery/ListedSessionIndexReading.h"
#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/favorites/FavoritesReading.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/servers/SharedServerViewer.h"
#include "PelicarteKit/titles/SessionTitlesReading.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include "PelicarteCore/status/SessionStatus.h"
#include "PelicarteCore/tmux/AgentProfile.h"
#include "PelicarteCore/tmux/SessionNameResolver.h"

#include <algorithm>

namespace pelicarte {

namespace {

// Whitespace counts as blank: "  " gives true, " a " gives false.
bool isBlankLabel(const QString& text) {
    return text.trimmed().isEmpty();
}

} // namespace

// Sources holds references only, so the move copies no component, and all of them must outlive
// this object.
SessionLabels::SessionLabels(Sources sources) : m_sources(std::move(sources)) {}

// Null when the index has no such session; callers check for it before reading a title or an
// activity time. The pointer is used within the calling method and not kept.
const TmuxSession* SessionLabels::listedSession(const QUuid& serverId, const QString& sessionName,
                                                const std::optional<QString>& socketName) const {
    return m_sources.listedSessions.find({serverId, sessionName, socketName});
}

// ---- Assistant labels and the sessions the viewer sees ----

std::optional<QString> SessionLabels::sessionAssistantLabel(const QUuid& serverId,
                                                            const QString& sessionName) const {
    // Taken by value, so the iterator below points into a local that lives to the end of the
    // method. An unknown server gives an empty hash and so no label.
    const auto labels = m_sources.directory.sessionLabelsByServerId().get().value(serverId);
    const auto label = labels.constFind(sessionName);
    // Labels are keyed by name without a socket, so sessions of one name on different sockets of a
    // server share a label. A blank one counts as absent, which leaves the resolver free to use
    // another name.
    if (label == labels.cend() || isBlankLabel(*label))
        return std::nullopt;
    // Returned untrimmed; only the blank test ignores surrounding spaces.
    return *label;
}

// Filters a copy of the server's list, so the directory's own list keeps the hidden sessions. The
// order is kept, and an unknown server gives an empty list.
QList<TmuxSession> SessionLabels::visibleSessions(const QUuid& serverId) const {
    QList<TmuxSession> visible = m_sources.directory.sessionsByServerId().get().value(serverId);
    visible.removeIf([&](const TmuxSession& session) {
        return !m_sources.viewer.sessionVisibleToCurrentViewer(serverId, session.name);
    });
    return visible;
}

QList<TmuxSession>
SessionLabels::switchableOtherSessions(const QUuid& serverId, const QString& excludingSession,
                                       const std::optional<QString>& socketName) const {
    QList<TmuxSession> others = visibleSessions(serverId);
    // Name and socket must both match for a session to be dropped: with "main" on two sockets,
    // switching from one still offers the other. An absent socket equals only an absent socket.
    others.removeIf([&](const TmuxSession& session) {
        return session.name == excludingSession && session.socketName == socketName;
    });
    return others;
}

QList<RecentlyUsedSession> SessionLabels::switchableRecentSessions() const {
    QList<RecentlyUsedSession> recents = m_sources.favorites.recentlyUsedSessions().get();
    // Unlike the two neighbouring lists, this one is filtered by what the groups show, by server
    // and name without a socket, and not by asking the viewer directly.
    recents.removeIf([this](const RecentlyUsedSession& recent) {
        return !m_sources.groups.shownInGroups(recent.serverId, recent.tmuxSessionName);
    });
    return recents;
}

// Works on a copy of the items, so the workspace passed in keeps those the viewer can't see.
QList<WorkspaceItem> SessionLabels::switchableWorkspaceItems(const Workspace& workspace) const {
    QList<WorkspaceItem> items = workspace.items;
    items.removeIf([this](const WorkspaceItem& item) {
        return !m_sources.viewer.sessionVisibleToCurrentViewer(item.serverId, item.tmuxSessionName);
    });
    return items;
}

bool SessionLabels::isUsefulSessionTitle(const QString& title, const QUuid& serverId) const {
    return m_sources.titles.isUsefulSessionTitle(title, serverId);
}

std::optional<QString>
SessionLabelsReading::titleAcrossSocketSpellings(const QHash<LiveTitleKey, QString>& titles,
                                                 const QUuid& serverId, const QString& sessionName,
                                                 const std::optional<QString>& socketName) {
    // An empty title doesn't end the search: with "" under the socket as given and "build" under
    // the absent one, the result is "build". A title of spaces only is not empty here and is
    // returned.
    for (const LiveTitleKey& key : LiveTitleKey::socketSpellings(serverId, sessionName, socketName))
        if (const auto title = titles.constFind(key); title != titles.cend() && !title->isEmpty())
            return *title;
    return std::nullopt;
}

// Tries the same socket spellings as the title lookup, but needs a known kind: an entry of
// AgentKind::unknown is passed over so that a later spelling can still supply a real one.
std::optional<AgentKind>
SessionLabels::agentKindAcrossSocketSpellings(const QUuid& serverId, const QString& sessionName,
                                              const std::optional<QString>& socketName) const {
    const auto& kinds = m_sources.statusSampling.sessionAgentKinds().get();
    for (const LiveTitleKey& key : LiveTitleKey::socketSpellings(serverId, sessionName, socketName))
        if (const auto kind = kinds.constFind({key.serverId, key.sessionName, key.socketName});
            kind != kinds.cend() && *kind != AgentKind::unknown)
            return *kind;
    return std::nullopt;
}

std::optional<QString>
SessionLabels::resolvedClaudeSessionId(const QUuid& serverId, const QString& sessionName,
                                       const std::optional<QString>& socketName,
                                       const LiveTitleKey& exactKey) const {
    return m_sources.titles.resolvedClaudeSessionId(serverId, sessionName, socketName, exactKey);
}

// Fills in what is known and leaves the other fields at their defaults: an unsaved server leaves
// user, host and port unset, and an unsampled session has no working directory.
SessionConnectionInfo SessionLabels::connectionInfo(const QUuid& serverId,
                                                    const QString& sessionName,
                                                    const std::optional<QString>& socketName,
                                                    const QString& displayName) const {
    SessionConnectionInfo info;
    info.displayName = displayName;
    info.sessionName = sessionName;
    // The exact key is built from the same three values, with the socket as given and not made
    // canonical.
    info.sessionId = resolvedClaudeSessionId(serverId, sessionName, socketName,
                                             LiveTitleKey{serverId, sessionName, socketName});
    if (const Server* server = m_sources.savedServers.savedServer(serverId)) {
        info.username = server->username;
        info.serverDisplayName = server->displayName;
        info.hostname = server->hostname;
        info.port = static_cast<int>(server->port);
    }
    const SessionStateKey key{serverId, sessionName, socketName};
    const QHash<SessionStateKey, QString>& dirs =
        m_sources.statusSampling.sessionWorkingDirs().get();
    if (dirs.contains(key))
        info.workingDirectory = dirs.value(key);
    return info;
}

std::optional<QString>
SessionLabels::resolvedClaudeOwnerUser(const QUuid& serverId, const QString& sessionName,
                                       const std::optional<QString>& socketName,
                                       const LiveTitleKey& exactKey) const {
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    const auto& owners = m_sources.titles.claudeOwnerUsersByTmux().get();
    // The order is the precedence: the caller's exact key, then no socket, then the canonical
    // socket. An owner of only spaces is passed over, and the one found is returned trimmed.
    for (const LiveTitleKey& key : {exactKey, LiveTitleKey{serverId, sessionName, std::nullopt},
                                    LiveTitleKey{serverId, sessionName, socket}})
        if (const auto owner = owners.constFind(key);
            owner != owners.cend() && !owner->trimmed().isEmpty())
            return owner->trimmed();
    // Reached only when no live owner was found. Items are searched in workspace order, and one
    // that fails a test below is skipped without ending the search.
    for (const Workspace& workspace : m_sources.workspaceList.workspaces().get())
        for (const WorkspaceItem& item : workspace.items) {
            // Both sockets are made canonical before comparing, so an item filed under another
            // spelling of the same socket still matches.
            if (item.serverId != serverId || item.tmuxSessionName != sessionName ||
                Workspace::canonicalSocket(item.socketName) != socket)
                continue;
            const std::optional<ProviderSessionRef>& ref = item.providerSessionRef;
            // Without a reference the owner is empty, so the test below skips the item before the
            // reference is dereferenced further down.
            const QString owner = ref ? ref->ownerUser.value_or(QString()).trimmed() : QString();
            if (!ref || ref->agentKind != AgentKind::claude || owner.isEmpty())
                continue;
            // The owner belongs to the conversation in the reference, so it counts only if the
            // item names no conversation or the same one. Item "ABC" with reference "abc" matches,
            // as case is ignored; item "abc" with reference "def" is skipped.
            const QString itemId = item.claudeConversationId.value_or(QString()).trimmed();
            if (itemId.isEmpty() ||
                itemId.compare(ref->sessionId.trimmed(), Qt::CaseInsensitive) == 0)
                return owner;
        }
    return std::nullopt;
}

// Uses the title stored in the item, where the overload taking separate values asks the titles
// source for a cached one. No live title is passed, though resolvedDisplayLabel still looks up the
// shared one.
QString SessionLabels::displayLabel(const WorkspaceItem& item) const {
    const TmuxSession* listed = listedSession(item.serverId, item.tmuxSessionName, item.socketName);
    return resolvedDisplayLabel(
        item.serverId, item.tmuxSessionName, item.socketName,
        {.cachedTitle = item.cachedTitle, .paneTitle = listed ? listed->title : std::nullopt});
}

// The caller's live title goes in beside the cached and pane titles without replacing them, so the
// resolver can fall back when it is absent or not useful. An unlisted session simply has no pane
// title.
QString SessionLabels::displayLabel(const QUuid& serverId, const QString& sessionName,
                                    const std::optional<QString>& socketName,
                                    const std::optional<QString>& liveTitle) const {
    const TmuxSession* listed = listedSession(serverId, sessionName, socketName);
    return resolvedDisplayLabel(
        serverId, sessionName, socketName,
        {.liveTitle = liveTitle,
         .cachedTitle = m_sources.titles.firstCachedTitle(serverId, sessionName, socketName),
         .paneTitle = listed ? listed->title : std::nullopt});
}

// An item filed under another spelling of the socket doesn't match here, unlike in the
// conversation lookups. If several workspaces file the session, list order decides.
std::optional<QString> SessionLabels::workspaceName(const QUuid& serverId, const QString& name,
                                                    const std::optional<QString>& socket) const {
    for (const Workspace& workspace : m_sources.workspaceList.workspaces().get())
        for (const WorkspaceItem& item : workspace.items)
            if (item.serverId == serverId && item.tmuxSessionName == name &&
                item.socketName == socket)
                return workspace.name;
    return std::nullopt;
}

// Where all displayLabel overloads end, so a change here alters every label. It adds the assistant
// label and the live and restored titles found across socket spellings to the titles given; the
// order of preference among them is left to the resolver.
QString SessionLabels::resolvedDisplayLabel(const QUuid& serverId, const QString& sessionName,
                                            const std::optional<QString>& socketName,
                                            const LabelTitles& titles) const {
    const std::optional<AgentKind> kind =
        agentKindAcrossSocketSpellings(serverId, sessionName, socketName);
    const SessionNameResolver::Inputs inputs{
        .assistantLabel = sessionAssistantLabel(serverId, sessionName),
        .liveTitle = titles.liveTitle,
        .sharedLiveTitle = titleAcrossSocketSpellings(m_sources.titles.liveSessionTitles().get(),
                                                      serverId, sessionName, socketName),
        .cachedTitle = titles.cachedTitle,
        .paneTitle = titles.paneTitle,
        .restoredTitle = titleAcrossSocketSpellings(m_sources.titles.restoredSessionTitles().get(),
                                                    serverId, sessionName, socketName),
        .sessionName = sessionName,
        .fallbackAgentLabel =
            kind ? std::optional(AgentProfile::forKind(*kind).displayName) : std::nullopt};
    // Usefulness is judged per server, so the check carries serverId along with the candidate
    // title.
    return SessionNameResolver::resolve(
        inputs, [&](const QString& title) { return isUsefulSessionTitle(title, serverId); });
}

// Empty in two cases a caller can't tell apart: the session isn't listed, or it is listed without
// an activity time.
std::optional<QDateTime> SessionLabels::lastActivity(const WorkspaceItem& item) const {
    const TmuxSession* listed = listedSession(item.serverId, item.tmuxSessionName, item.socketName);
    return listed ? listed->lastActivityAt : std::nullopt;
}

bool SessionLabels::sessionHasRunningSubagents(const QUuid& serverId, const QString& sessionName,
                                               const std::optional<QString>& socketName) const {
    return m_sources.statusSampling.sessionsWithRunningSubagents().get().contains(
        {serverId, sessionName, socketName});
}

qint64 SessionLabels::sessionRunningSubagentCount(const QUuid& serverId, const QString& sessionName,
                                                  const std::optional<QString>& socketName) const {
    // Two separately sampled counts are added, a missing one as 0: 2 running subagents and 1 agent
    // child give 3. sessionHasRunningSubagents reads a set of its own, so it isn't derived from
    // this sum.
    const SessionStateKey key{serverId, sessionName, socketName};
    return m_sources.statusSampling.sessionRunningSubagentCounts().get().value(key, 0) +
           m_sources.statusSampling.sessionAgentChildCounts().get().value(key, 0);
}

// ---- Best-known conversation and provider references ----

std::optional<QString>
SessionLabels::bestKnownConversationId(const QUuid& serverId, const QString& sessionName,
                                       const std::optional<QString>& socketName) const {
    // The live lookup takes the socket exactly as given, while the workspace items below are
    // matched by canonical socket. An empty live id falls through to the items.
    const auto& live = m_sources.titles.claudeSessionIdsByTmux().get();
    if (const auto id = live.constFind({serverId, sessionName, socketName});
        id != live.cend() && !id->isEmpty())
        return *id;
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    for (const Workspace& workspace : m_sources.workspaceList.workspaces().get())
        for (const WorkspaceItem& item : workspace.items)
            if (item.serverId == serverId && item.tmuxSessionName == sessionName &&
                Workspace::canonicalSocket(item.socketName) == socket &&
                !item.claudeConversationId.value_or(QString()).isEmpty())
                return item.claudeConversationId;
    return std::nullopt;
}

std::optional<ProviderSessionRef>
SessionLabels::bestKnownProviderSessionRef(const QUuid& serverId, const QString& sessionName,
                                           const std::optional<QString>& socketName) const {
    const auto& live = m_sources.titles.providerSessionRefsByTmux().get();
    // A live reference must be usable as well as present; an unusable one under the first spelling
    // lets the next spelling be tried.
    for (const LiveTitleKey& key : LiveTitleKey::socketSpellings(serverId, sessionName, socketName))
        if (const auto ref = live.constFind(key); ref != live.cend() && ref->isUsable())
            return *ref;
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    for (const Workspace& workspace : m_sources.workspaceList.workspaces().get())
        for (const WorkspaceItem& item : workspace.items) {
            if (item.serverId != serverId || item.tmuxSessionName != sessionName ||
                Workspace::canonicalSocket(item.socketName) != socket)
                continue;
            // Within one item a usable reference beats the bare conversation id, but item order
            // comes first: an earlier item with only an id wins over a later one with a full
            // reference.
            if (item.providerSessionRef && item.providerSessionRef->isUsable())
                return item.providerSessionRef;
            // A bare id is wrapped as a Claude reference with no second value, so it carries less
            // than a stored reference.
            if (!item.claudeConversationId.value_or(QString()).isEmpty())
                return ProviderSessionRef::claude(*item.claudeConversationId, std::nullopt);
        }
    // By now no matching item holds a conversation id, so only the live Claude ids can still
    // answer. A filed id therefore outranks a live one here, the reverse of
    // bestKnownConversationId.
    if (const auto id = bestKnownConversationId(serverId, sessionName, socketName))
        return ProviderSessionRef::claude(*id, std::nullopt);
    return std::nullopt;
}

// ---- Pane caches, snapshots and labels ----

QList<SessionScrollbackSnapshot> SessionLabels::sessionScrollbackSnapshots(
    const std::optional<SessionStateKey>& excludingCurrent) const {
    // Names are collected once up front, so the loop below needs no server search for each
    // session.
    QHash<QUuid, QString> serverNames;
    for (const Server& server : m_sources.savedServers.servers().get())
        serverNames.insert(server.id, server.displayName);
    QList<SessionScrollbackSnapshot> snapshots;
    const auto& lists = m_sources.directory.sessionsByServerId().get();
    // Goes through visibleSessions and not the raw list, so the screen text of sessions hidden
    // from the viewer never enters the result. Servers come in hash order, which is unspecified.
    for (auto list = lists.cbegin(); list != lists.cend(); ++list)
        for (const TmuxSession& session : visibleSessions(list.key())) {
            const SessionStateKey key{list.key(), session.name, session.socketName};
            // An empty optional equals no key, so nothing is left out when the caller gives no
            // current session.
            if (excludingCurrent == key)
                continue;
            // Sessions without sampled text are dropped before their label is resolved, which
            // spares that work.
            const QString text = m_sources.statusSampling.recentScrollbackTails().value(key);
            if (text.isEmpty())
                continue;
            snapshots.append(
                {key.serverId, key.sessionName, key.socketName, displayLabel(session, key.serverId),
                 serverNames.value(key.serverId, QStringLiteral("Unknown server")), text});
        }
    return snapshots;
}

// The session is already at hand, so its pane title is read from it directly, without the index
// lookup the other overloads make.
QString SessionLabels::displayLabel(const TmuxSession& session, const QUuid& serverId) const {
    return resolvedDisplayLabel(serverId, session.name, session.socketName,
                                {.cachedTitle = m_sources.titles.firstCachedTitle(
                                     serverId, session.name, session.socketName),
                                 .paneTitle = session.title});
}

// Identifies the agent afresh from the command and the screen tail, and doesn't consult the
// sampled agent kinds that labels use.
AgentProfile SessionLabels::agentProfile(const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName) const {
    std::optional<QString> currentCommand;
    // Searches the unfiltered list, so a session hidden from the viewer is identified too. If none
    // matches, the command stays empty and the screen tail alone decides.
    for (const TmuxSession& session :
         m_sources.directory.sessionsByServerId().get().value(serverId))
        if (session.name == sessionName && session.socketName == socketName) {
            currentCommand = session.currentCommand;
            break;
        }
    const QString tail = m_sources.statusSampling.recentScrollbackTails().value(
        SessionStateKey{serverId, sessionName, socketName});
    // Escape sequences are stripped first so that identification sees plain text; an unsampled
    // session passes an empty tail.
    const AgentProfile& identified =
        AgentProfile::identify(currentCommand, std::nullopt, SessionStatus::stripANSI(tail));
    // Callers get a usable profile even when nothing was recognised, so a Claude result doesn't
    // prove that Claude was detected.
    return identified.kind == AgentKind::unknown ? AgentProfile::claude() : identified;
}

} // namespace pelicarte
