// The session title cache: remembered titles, cached titles of filed sessions and host-name noise.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionLabels.h"
#include "PelicarteKit/model/SessionTitles.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include "PelicarteCore/model/SessionTitleFilter.h"

#include <algorithm>

namespace pelicarte {

namespace {

bool holdsText(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

} // namespace

bool AppModel::changeItemsOf(const QUuid& serverId,
                             const std::function<bool(WorkspaceItem&)>& change) {
    QList<Workspace> list = workspaceList().workspaces.get();
    bool changed = false;
    for (Workspace& workspace : list) {
        bool workspaceChanged = false;
        for (WorkspaceItem& item : workspace.items)
            if (item.serverId == serverId && change(item))
                workspaceChanged = true;
        if (workspaceChanged) {
            workspace.updatedAt = m_dependencies.clock();
            changed = true;
        }
    }
    if (changed)
        workspaceList().workspaces.set(list);
    return changed;
}

bool AppModel::noteRestoredSessionTitle(const LiveTitleKey& key, const QString& title) {
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return false;
    const LiveTitleKey canonical{key.serverId, key.sessionName,
                                 Workspace::canonicalSocket(key.socketName)};
    m_restoredSessionTitleSeenAt.insert(canonical, m_dependencies.clock());
    const QHash<LiveTitleKey, QString>& titles = sessionTitles().restoredSessionTitles.get();
    if (const auto known = titles.constFind(canonical); known != titles.cend() && *known == trimmed)
        return false;
    sessionTitles().restoredSessionTitles.modify(
        [&](QHash<LiveTitleKey, QString>& map) { map.insert(canonical, trimmed); });
    return true;
}

void AppModel::persistSessionTitles() {
    const auto& store = m_dependencies.sessionTitleStore;
    if (!store)
        return;
    const QDateTime now = m_dependencies.clock();
    QList<PersistedSessionTitle> records;
    const QHash<LiveTitleKey, QString>& titles = sessionTitles().restoredSessionTitles.get();
    for (auto it = titles.cbegin(); it != titles.cend(); ++it)
        records.append({it.key().serverId, it.key().sessionName, it.key().socketName, it.value(),
                        m_restoredSessionTitleSeenAt.value(it.key(), now)});
    if (records.size() > restoredSessionTitlesCap) {
        std::stable_sort(records.begin(), records.end(),
                         [](const PersistedSessionTitle& a, const PersistedSessionTitle& b) {
                             return a.updatedAt > b.updatedAt;
                         });
        records.resize(restoredSessionTitlesCap);
        QHash<LiveTitleKey, QString> kept;
        m_restoredSessionTitleSeenAt.clear();
        for (const PersistedSessionTitle& record : records) {
            const LiveTitleKey key{record.serverId, record.tmuxSessionName, record.socketName};
            kept.insert(key, record.title);
            m_restoredSessionTitleSeenAt.insert(key, record.updatedAt);
        }
        sessionTitles().restoredSessionTitles.set(kept);
    }
    try {
        store->saveAll(records);
    } catch (const std::exception&) {
        // The next save writes the whole map again.
    }
}

void AppModel::backfillCachedTitles(const QUuid& serverId) {
    const QList<TmuxSession> sessions = sessionDirectory().sessionsByServerId.get().value(serverId);
    bool titlesChanged = false;
    bool workspacesChanged = false;
    for (const TmuxSession& session : sessions) {
        if (!session.title)
            continue;
        const QString title = SessionTitleFilter::clean(*session.title);
        if (title.isEmpty() || title == session.name ||
            !sessionLabels().isUsefulSessionTitle(title, serverId))
            continue;
        if (noteRestoredSessionTitle({serverId, session.name, session.socketName}, title))
            titlesChanged = true;
        const std::optional<QString> socket = Workspace::canonicalSocket(session.socketName);
        if (changeItemsOf(serverId, [&](WorkspaceItem& item) {
                if (item.tmuxSessionName != session.name ||
                    Workspace::canonicalSocket(item.socketName) != socket ||
                    holdsText(item.cachedTitle))
                    return false;
                item.cachedTitle = title;
                return true;
            }))
            workspacesChanged = true;
    }
    if (workspacesChanged)
        workspaceList().saveWorkspaces();
    if (titlesChanged)
        persistSessionTitles();
}

void AppModel::rememberRemoteHostname(const QString& hostname, const QUuid& serverId) {
    const QString trimmed = hostname.trimmed();
    if (trimmed.isEmpty())
        return;
    if (sessionDirectory().remoteHostnamesByServerId.get().value(serverId) != trimmed)
        sessionDirectory().remoteHostnamesByServerId.modify(
            [&](QHash<QUuid, QString>& names) { names.insert(serverId, trimmed); });
    scrubCachedTitleNoise(serverId);
}

void AppModel::scrubCachedTitleNoise(const QUuid& serverId) {
    if (changeItemsOf(serverId, [&](WorkspaceItem& item) {
            if (!holdsText(item.cachedTitle) ||
                sessionLabels().isUsefulSessionTitle(*item.cachedTitle, serverId))
                return false;
            item.cachedTitle.reset();
            return true;
        }))
        workspaceList().saveWorkspaces();

    // Keys are collected first, so no map changes while it is walked.
    const auto noise = [&](const QHash<LiveTitleKey, QString>& titles) {
        QList<LiveTitleKey> keys;
        for (auto it = titles.cbegin(); it != titles.cend(); ++it)
            if (it.key().serverId == serverId &&
                !sessionLabels().isUsefulSessionTitle(it.value(), serverId))
                keys.append(it.key());
        return keys;
    };
    if (const QList<LiveTitleKey> live = noise(sessionTitles().liveSessionTitles.get());
        !live.isEmpty())
        sessionTitles().liveSessionTitles.modify([&](QHash<LiveTitleKey, QString>& titles) {
            for (const LiveTitleKey& key : live)
                titles.remove(key);
        });
    const QList<LiveTitleKey> restored = noise(sessionTitles().restoredSessionTitles.get());
    if (restored.isEmpty())
        return;
    sessionTitles().restoredSessionTitles.modify([&](QHash<LiveTitleKey, QString>& titles) {
        for (const LiveTitleKey& key : restored) {
            titles.remove(key);
            m_restoredSessionTitleSeenAt.remove(key);
        }
    });
    persistSessionTitles();
}

std::optional<QString> AppModel::firstCachedTitle(const QUuid& serverId, const QString& sessionName,
                                                  const std::optional<QString>& socketName) const {
    for (const Workspace& workspace : workspaceList().workspaces.get()) {
        const auto item = std::find_if(
            workspace.items.cbegin(), workspace.items.cend(), [&](const WorkspaceItem& candidate) {
                return candidate.serverId == serverId && candidate.tmuxSessionName == sessionName &&
                       candidate.socketName == socketName;
            });
        if (item != workspace.items.cend() && holdsText(item->cachedTitle))
            return item->cachedTitle;
    }
    return std::nullopt;
}

} // namespace pelicarte
