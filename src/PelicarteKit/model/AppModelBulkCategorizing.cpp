// Bulk categorising: on the user's command, each session filed in a workspace is shown to the AI
// gateway once with the filing question and moved where a clear answer puts it.
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/SessionOrganizerMemory.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include "PelicarteCore/dispatch/SessionOrganizer.h"

#include <QPointer>

#include <algorithm>

namespace pelicarte {

namespace bulk_categorizing {

constexpr int callsPerWorkspaceRun = 100;

// The workspace's items grouped by server, each group in the workspace's order.
QList<std::pair<QUuid, QList<WorkspaceItem>>> itemsByServer(const QList<WorkspaceItem>& items) {
    QList<std::pair<QUuid, QList<WorkspaceItem>>> groups;
    for (const WorkspaceItem& item : items) {
        const auto group = std::find_if(groups.begin(), groups.end(),
                                        [&](const auto& g) { return g.first == item.serverId; });
        if (group == groups.end())
            groups.append({item.serverId, {item}});
        else
            group->second.append(item);
    }
    return groups;
}

bool stillFiledIn(const QList<Workspace>& workspaces, const QUuid& workspaceId,
                  const SessionStateKey& key) {
    const auto found = std::find_if(workspaces.cbegin(), workspaces.cend(),
                                    [&](const Workspace& w) { return w.id == workspaceId; });
    return found != workspaces.cend() &&
           std::any_of(found->items.cbegin(), found->items.cend(), [&](const WorkspaceItem& item) {
               return SessionOrganizerMemory::itemFiles(item, key);
           });
}

} // namespace bulk_categorizing

QHash<SessionStateKey, QString> AppModel::bulkScrollbacks(const QList<WorkspaceItem>& items,
                                                          const QUuid& serverId) const {
    QHash<SessionStateKey, QString> activities;
    for (const WorkspaceItem& item : items) {
        const SessionStateKey key{serverId, item.tmuxSessionName, item.socketName};
        if (const auto tail = statusSampling().recentScrollbackTails().constFind(key);
            tail != statusSampling().recentScrollbackTails().cend() &&
            SessionOrganizer::hasEnoughActivity(*tail))
            activities.insert(key, *tail);
    }
    return activities;
}

QCoro::Task<void> AppModel::autoCategorizeAllSessions(QUuid workspaceId) {
    const QString apiKey = gatewaySession()->apiKey.get().value_or(QString());
    if (apiKey.isEmpty() ||
        workspaceList().bulkCategorizingWorkspaceIds.get().contains(workspaceId))
        co_return;
    const QList<Workspace>& workspaces = workspaceList().workspaces.get();
    const auto found = std::find_if(workspaces.cbegin(), workspaces.cend(),
                                    [&](const Workspace& w) { return w.id == workspaceId; });
    if (found == workspaces.cend())
        co_return;
    const Workspace sorted = *found;
    const QStringList allowed = filingTargetNames();
    if (allowed.isEmpty())
        co_return;
    workspaceList().bulkCategorizingWorkspaceIds.modify(
        [&](QSet<QUuid>& running) { running.insert(workspaceId); });

    const QPointer<AppModel> alive(this);
    int calls = 0;
    try {
        for (const auto& [serverId, items] : bulk_categorizing::itemsByServer(sorted.items)) {
            const QHash<SessionStateKey, QString> activities = bulkScrollbacks(items, serverId);
            for (const WorkspaceItem& item : items) {
                if (calls >= bulk_categorizing::callsPerWorkspaceRun)
                    break;
                const SessionStateKey key{serverId, item.tmuxSessionName, item.socketName};
                std::optional<QSet<SessionStateKey>>& handled =
                    organizerMemory().bulkSweepHandledKeys;
                const auto activity = activities.constFind(key);
                if ((handled && handled->contains(key)) || activity == activities.cend() ||
                    !bulk_categorizing::stillFiledIn(workspaceList().workspaces.get(), workspaceId,
                                                     key))
                    continue;
                if (handled)
                    handled->insert(key);
                ++calls;
                co_await categorizeItem(sorted, allowed, key, *activity, apiKey);
            }
            if (calls >= bulk_categorizing::callsPerWorkspaceRun)
                break;
        }
    } catch (...) {
        // The model went while a call was out.
    }
    if (alive)
        workspaceList().bulkCategorizingWorkspaceIds.modify(
            [&](QSet<QUuid>& running) { running.remove(workspaceId); });
}

QCoro::Task<void> AppModel::categorizeItem(const Workspace& sorted, const QStringList& allowed,
                                           const SessionStateKey& key, const QString& activity,
                                           const QString& apiKey) {
    const std::optional<QString> reply =
        co_await askOrganizerChat(SessionOrganizer::makeFilingRequest(activity, allowed), apiKey);
    if (!reply)
        co_return;
    std::optional<QString> target;
    try {
        target = SessionOrganizer::resolveFilingTarget(SessionOrganizer::parseFilingReply(*reply),
                                                       allowed, sorted.name);
    } catch (...) {
        co_return;
    }
    if (const std::optional<QUuid> to = target ? workspaceNamed(*target) : std::nullopt)
        workspaceList().moveItemAcrossWorkspaces(key.serverId, key.sessionName, key.socketName,
                                                 *to);
}

QCoro::Task<void> AppModel::autoCategorizeAllWorkspaces() {
    const QString apiKey = gatewaySession()->apiKey.get().value_or(QString());
    if (apiKey.isEmpty() || workspaceList().isCategorizingAllWorkspaces.get())
        co_return;
    workspaceList().isCategorizingAllWorkspaces.set(true);
    organizerMemory().bulkSweepHandledKeys = QSet<SessionStateKey>();
    QList<QUuid> ids;
    for (const Workspace& workspace : workspaceList().workspaces.get())
        ids.append(workspace.id);
    const QPointer<AppModel> alive(this);
    for (const QUuid& id : ids) {
        co_await autoCategorizeAllSessions(id);
        if (!alive)
            co_return;
    }
    organizerMemory().bulkSweepHandledKeys.reset();
    workspaceList().isCategorizingAllWorkspaces.set(false);
}

} // namespace pelicarte
