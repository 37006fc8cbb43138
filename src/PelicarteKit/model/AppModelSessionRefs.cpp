#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/DefaultsStore.h"
#include "PelicarteKit/model/Favorites.h"
#include "PelicarteKit/model/ListedSessionIndex.h"
#include "PelicarteKit/model/Preferences.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionGroups.h"
#include "PelicarteKit/model/SessionTitles.h"
#include "PelicarteKit/model/SessionWindows.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/StorageNotices.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include "PelicarteCore/model/SessionTitleFilter.h"
#include "PelicarteCore/model/TextOrder.h"
#include "PelicarteCore/presentation/OpenSessionWindowRestore.h"
#include "PelicarteCore/presentation/SessionAuthorship.h"
#include "PelicarteCore/presentation/SessionVisibility.h"
#include "PelicarteCore/tmux/AgentProfile.h"
#include "PelicarteCore/tmux/SessionNameResolver.h"

#include <QVariantMap>

#include <algorithm>

namespace pelicarte {

namespace {

const QString sessionViewModesKey = QStringLiteral("pelicarte.sessionViewModes");

bool isBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

} // namespace

void AppModel::setMultiuserIdentity(IdentityResolver identity) {
    m_multiuserIdentity = std::move(identity);
}

const Server* AppModel::savedServer(const QUuid& serverId) const {
    return sessionDirectory().savedServer(serverId);
}

// ---- The viewer on shared servers ----

QString AppModel::viewerLogin(const QUuid& serverId) const {
    const Server* server = savedServer(serverId);
    return server ? server->username : QString();
}

const QHash<QString, QSet<QString>>* AppModel::recordedOwners(const QUuid& serverId) const {
    const auto& owners = sessionDirectory().sessionOwnersByServerId.get();
    const auto entry = owners.constFind(serverId);
    return entry == owners.cend() || entry->isEmpty() ? nullptr : &*entry;
}

bool AppModel::sessionVisibleToCurrentViewer(const QUuid& serverId,
                                             const QString& sessionName) const {
    const auto* owners = recordedOwners(serverId);
    return !owners || SessionVisibility::isVisible(owners->value(sessionName),
                                                   viewerLogin(serverId), m_multiuserIdentity,
                                                   preferences().showAllUsersSessions.get());
}

bool AppModel::currentViewerOwnsSession(const QUuid& serverId, const QString& sessionName) const {
    const auto* owners = recordedOwners(serverId);
    return !owners || SessionAuthorship::viewerOwns(owners->value(sessionName),
                                                    viewerLogin(serverId), m_multiuserIdentity);
}

bool AppModel::currentViewerIsAdmin() const {
    return std::any_of(
        sessionDirectory().servers.get().cbegin(), sessionDirectory().servers.get().cend(),
        [this](const Server& server) { return m_multiuserIdentity.isAdmin(server.username); });
}

std::optional<QString> AppModel::sessionOwner(const QUuid& serverId,
                                              const QString& sessionName) const {
    const auto* owners = recordedOwners(serverId);
    const QSet<QString> logins = owners ? owners->value(sessionName) : QSet<QString>();
    if (logins.isEmpty())
        return std::nullopt;
    QStringList sorted(logins.cbegin(), logins.cend());
    std::sort(sorted.begin(), sorted.end(), TextOrder::less);
    return sorted.join(QStringLiteral(", "));
}

std::optional<QString> AppModel::sessionAssistantLabel(const QUuid& serverId,
                                                       const QString& sessionName) const {
    const auto labels = sessionDirectory().sessionLabelsByServerId.get().value(serverId);
    const auto label = labels.constFind(sessionName);
    if (label == labels.cend() || isBlank(*label))
        return std::nullopt;
    return *label;
}

QList<TmuxSession> AppModel::visibleSessions(const QUuid& serverId) const {
    QList<TmuxSession> visible = sessionDirectory().sessionsByServerId.get().value(serverId);
    visible.removeIf([&](const TmuxSession& session) {
        return !sessionVisibleToCurrentViewer(serverId, session.name);
    });
    return visible;
}

QList<TmuxSession>
AppModel::switchableOtherSessions(const QUuid& serverId, const QString& excludingSession,
                                  const std::optional<QString>& socketName) const {
    QList<TmuxSession> others = visibleSessions(serverId);
    others.removeIf([&](const TmuxSession& session) {
        return session.name == excludingSession && session.socketName == socketName;
    });
    return others;
}

QList<RecentlyUsedSession> AppModel::switchableRecentSessions() const {
    QList<RecentlyUsedSession> recents = favorites().recentlyUsedSessions.get();
    recents.removeIf([this](const RecentlyUsedSession& recent) {
        return !sessionGroups().shownInGroups(recent.serverId, recent.tmuxSessionName);
    });
    return recents;
}

QList<WorkspaceItem> AppModel::switchableWorkspaceItems(const Workspace& workspace) const {
    QList<WorkspaceItem> items = workspace.items;
    items.removeIf([this](const WorkspaceItem& item) {
        return !sessionVisibleToCurrentViewer(item.serverId, item.tmuxSessionName);
    });
    return items;
}

// ---- Titles, labels and facts of one session ----

const TmuxSession* AppModel::listedSession(const QUuid& serverId, const QString& sessionName,
                                           const std::optional<QString>& socketName) const {
    return m_listedSessionIndex->find(sessionDirectory().sessionsByServerId.get(),
                                      {serverId, sessionName, socketName});
}

bool AppModel::isUsefulSessionTitle(const QString& title, const QUuid& serverId) const {
    const Server* server = savedServer(serverId);
    if (!server)
        return !isBlank(title);
    QList<QString> additional;
    if (const auto remote = sessionDirectory().remoteHostnamesByServerId.get().constFind(serverId);
        remote != sessionDirectory().remoteHostnamesByServerId.get().cend())
        additional.append(*remote);
    if (server->authMethod.kind == ServerAuthMethod::Kind::systemSSHConfig)
        additional.append(server->authMethod.payload);
    return SessionTitleFilter::isUseful(title, server->displayName, server->hostname,
                                        server->username, additional);
}

std::optional<QString>
AppModel::titleAcrossSocketSpellings(const QHash<LiveTitleKey, QString>& titles,
                                     const QUuid& serverId, const QString& sessionName,
                                     const std::optional<QString>& socketName) {
    for (const LiveTitleKey& key : LiveTitleKey::socketSpellings(serverId, sessionName, socketName))
        if (const auto title = titles.constFind(key); title != titles.cend() && !title->isEmpty())
            return *title;
    return std::nullopt;
}

std::optional<AgentKind>
AppModel::agentKindAcrossSocketSpellings(const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName) const {
    const auto& kinds = statusSampling().sessionAgentKinds.get();
    for (const LiveTitleKey& key : LiveTitleKey::socketSpellings(serverId, sessionName, socketName))
        if (const auto kind = kinds.constFind({key.serverId, key.sessionName, key.socketName});
            kind != kinds.cend() && *kind != AgentKind::unknown)
            return *kind;
    return std::nullopt;
}

std::optional<QString> AppModel::resolvedClaudeSessionId(const QUuid& serverId,
                                                         const QString& sessionName,
                                                         const std::optional<QString>& socketName,
                                                         const LiveTitleKey& exactKey) const {
    const auto& live = sessionTitles().claudeSessionIdsByTmux.get();
    if (const auto exact = live.constFind(exactKey); exact != live.cend() && !exact->isEmpty())
        return *exact;
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    const QList<std::optional<QString>> otherSpellings =
        socket ? QList<std::optional<QString>>{socket}
               : QList<std::optional<QString>>{std::nullopt, QString(), QStringLiteral("default")};
    for (const std::optional<QString>& spelling : otherSpellings)
        if (const auto id = live.constFind({serverId, sessionName, spelling});
            id != live.cend() && !id->isEmpty())
            return *id;
    const auto sameSession = [&](const QUuid& id, const QString& name,
                                 const std::optional<QString>& itemSocket) {
        return id == serverId && name == sessionName &&
               Workspace::canonicalSocket(itemSocket) == socket;
    };
    for (const Workspace& workspace : workspaceList().workspaces.get())
        for (const WorkspaceItem& item : workspace.items)
            if (sameSession(item.serverId, item.tmuxSessionName, item.socketName) &&
                !item.claudeConversationId.value_or(QString()).isEmpty())
                return item.claudeConversationId;
    for (const StarredSession& star : favorites().starredSessions.get())
        if (sameSession(star.serverId, star.tmuxSessionName, star.socketName) &&
            !star.claudeConversationId.value_or(QString()).isEmpty())
            return star.claudeConversationId;
    return std::nullopt;
}

QString AppModel::displayLabel(const WorkspaceItem& item) const {
    const TmuxSession* listed = listedSession(item.serverId, item.tmuxSessionName, item.socketName);
    return resolvedDisplayLabel(
        item.serverId, item.tmuxSessionName, item.socketName,
        {.cachedTitle = item.cachedTitle, .paneTitle = listed ? listed->title : std::nullopt});
}

QString AppModel::displayLabel(const QUuid& serverId, const QString& sessionName,
                               const std::optional<QString>& socketName,
                               const std::optional<QString>& liveTitle) const {
    const TmuxSession* listed = listedSession(serverId, sessionName, socketName);
    return resolvedDisplayLabel(
        serverId, sessionName, socketName,
        {.liveTitle = liveTitle,
         .cachedTitle = sessionTitles().firstCachedTitle(serverId, sessionName, socketName),
         .paneTitle = listed ? listed->title : std::nullopt});
}

std::optional<QString> AppModel::workspaceName(const QUuid& serverId, const QString& name,
                                               const std::optional<QString>& socket) const {
    for (const Workspace& workspace : workspaceList().workspaces.get())
        for (const WorkspaceItem& item : workspace.items)
            if (item.serverId == serverId && item.tmuxSessionName == name &&
                item.socketName == socket)
                return workspace.name;
    return std::nullopt;
}

QString AppModel::resolvedDisplayLabel(const QUuid& serverId, const QString& sessionName,
                                       const std::optional<QString>& socketName,
                                       const LabelTitles& titles) const {
    const std::optional<AgentKind> kind =
        agentKindAcrossSocketSpellings(serverId, sessionName, socketName);
    const SessionNameResolver::Inputs inputs{
        .assistantLabel = sessionAssistantLabel(serverId, sessionName),
        .liveTitle = titles.liveTitle,
        .sharedLiveTitle = titleAcrossSocketSpellings(sessionTitles().liveSessionTitles.get(),
                                                      serverId, sessionName, socketName),
        .cachedTitle = titles.cachedTitle,
        .paneTitle = titles.paneTitle,
        .restoredTitle = titleAcrossSocketSpellings(sessionTitles().restoredSessionTitles.get(),
                                                    serverId, sessionName, socketName),
        .sessionName = sessionName,
        .fallbackAgentLabel =
            kind ? std::optional(AgentProfile::forKind(*kind).displayName) : std::nullopt};
    return SessionNameResolver::resolve(
        inputs, [&](const QString& title) { return isUsefulSessionTitle(title, serverId); });
}

std::optional<QDateTime> AppModel::lastActivity(const WorkspaceItem& item) const {
    const TmuxSession* listed = listedSession(item.serverId, item.tmuxSessionName, item.socketName);
    return listed ? listed->lastActivityAt : std::nullopt;
}

bool AppModel::sessionHasRunningSubagents(const QUuid& serverId, const QString& sessionName,
                                          const std::optional<QString>& socketName) const {
    return statusSampling().sessionsWithRunningSubagents.get().contains(
        {serverId, sessionName, socketName});
}

qint64 AppModel::sessionRunningSubagentCount(const QUuid& serverId, const QString& sessionName,
                                             const std::optional<QString>& socketName) const {
    const SessionStateKey key{serverId, sessionName, socketName};
    return statusSampling().sessionRunningSubagentCounts.get().value(key, 0) +
           statusSampling().sessionAgentChildCounts.get().value(key, 0);
}

void AppModel::recordSessionViewMode(const QString& identity, SessionViewMode mode) {
    const auto current = m_persistedSessionViewModes.constFind(identity);
    if (current != m_persistedSessionViewModes.cend() && *current == mode)
        return;
    m_persistedSessionViewModes.insert(identity, mode);
    persistSessionViewModes();
}

void AppModel::removeSessionViewMode(const QString& identity) {
    if (m_persistedSessionViewModes.remove(identity) > 0)
        persistSessionViewModes();
}

// A restored window whose session was renamed carries its remembered view mode to the new name.
void AppModel::migrateRenamedSessionViewModes(const QList<OpenSessionWindow>& restored) {
    for (const auto& migration : OpenSessionWindowRestore::renamedViewModeMigrations(
             restored, sessionWindows().openSessionWindows.get())) {
        if (m_persistedSessionViewModes.contains(migration.newIdentity))
            continue;
        const auto old = m_persistedSessionViewModes.constFind(migration.oldIdentity);
        if (old == m_persistedSessionViewModes.cend())
            continue;
        const SessionViewMode mode = *old;
        recordSessionViewMode(migration.newIdentity, mode);
        removeSessionViewMode(migration.oldIdentity);
    }
}

void AppModel::persistSessionViewModes() {
    if (storageNotices().storageIsEphemeral())
        return;
    QVariantMap stored;
    for (auto it = m_persistedSessionViewModes.cbegin(); it != m_persistedSessionViewModes.cend();
         ++it)
        stored.insert(it.key(), sessionViewModeText(it.value()));
    m_dependencies.standardDefaults->set(sessionViewModesKey, stored);
}

} // namespace pelicarte
