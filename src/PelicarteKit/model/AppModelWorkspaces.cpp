#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include <algorithm>
#include <limits>

namespace pelicarte {

namespace {

bool isEmptyText(const std::optional<QString>& text) {
    return !text || text->isEmpty();
}

bool isUsable(const std::optional<ProviderSessionRef>& ref) {
    return ref && ref->isUsable();
}

// One session: same server, same name, same socket once absent, "" and "default" are folded.
bool namesSession(const WorkspaceItem& item, const QUuid& serverId, const QString& sessionName,
                  const std::optional<QString>& canonicalSocket) {
    return item.serverId == serverId && item.tmuxSessionName == sessionName &&
           Workspace::canonicalSocket(item.socketName) == canonicalSocket;
}

// Offers each later usable reference to the first one; its kind and id never change.
void gatherReference(std::optional<ProviderSessionRef>& result, const ProviderSessionRef& offered) {
    if (!result)
        result = offered;
    else
        result->mergeMissingMetadata(offered);
}

} // namespace

// ---- Workspaces ----

qint64 AppModel::nextWorkspaceSortIndex(const QList<Workspace>& list) {
    if (list.isEmpty())
        return 0;
    const qint64 largest =
        std::max_element(list.cbegin(), list.cend(), [](const Workspace& a, const Workspace& b) {
            return a.sortIndex < b.sortIndex;
        })->sortIndex;
    // At the largest integer one more cannot be formed: the new one shares that index.
    return largest == std::numeric_limits<qint64>::max() ? largest : largest + 1;
}

QUuid AppModel::addWorkspace(const QString& name) {
    const qint64 sortIndex = nextWorkspaceSortIndex(workspaceList().workspaces.get());
    const QDateTime createdAt = m_dependencies.clock();
    const Workspace created{.id = QUuid::createUuid(),
                            .name = name,
                            .items = {},
                            .sortIndex = sortIndex,
                            .createdAt = createdAt,
                            .updatedAt = m_dependencies.clock(),
                            .syncedSessionHashes = std::nullopt};
    workspaceList().workspaces.modify([&](QList<Workspace>& changed) { changed.append(created); });
    workspaceList().activeWorkspaceId.set(created.id);
    saveWorkspaces();
    return created.id;
}

void AppModel::renameWorkspace(const QUuid& workspaceId, const QString& name) {
    const qsizetype index = workspaceIndex(workspaceId);
    if (index < 0)
        return;
    workspaceList().workspaces.modify([&](QList<Workspace>& list) {
        list[index].name = name;
        list[index].updatedAt = m_dependencies.clock();
    });
    saveWorkspaces();
}

void AppModel::deleteWorkspace(const QUuid& workspaceId) {
    QList<Workspace> list = workspaceList().workspaces.get();
    if (list.removeIf([&](const Workspace& w) { return w.id == workspaceId; }) > 0)
        workspaceList().workspaces.set(list);
    if (workspaceList().activeWorkspaceId.get() == workspaceId)
        workspaceList().activeWorkspaceId.set(list.isEmpty() ? std::nullopt
                                                             : std::optional(list.first().id));
    saveWorkspaces();
}

void AppModel::moveWorkspaces(const QSet<qsizetype>& offsets, qsizetype destination) {
    const QList<Workspace>& list = workspaceList().workspaces.get();
    QList<Workspace> moved;
    QList<Workspace> kept;
    qsizetype insertAt = destination;
    for (qsizetype offset = 0; offset < list.size(); ++offset) {
        if (!offsets.contains(offset)) {
            kept.append(list[offset]);
            continue;
        }
        moved.append(list[offset]);
        if (offset < destination)
            --insertAt;
    }
    insertAt = std::clamp<qsizetype>(insertAt, 0, kept.size());
    QList<Workspace> reordered = kept.first(insertAt) + moved + kept.sliced(insertAt);
    const QDateTime now = m_dependencies.clock();
    for (qsizetype position = 0; position < reordered.size(); ++position) {
        reordered[position].sortIndex = position;
        reordered[position].updatedAt = now;
    }
    workspaceList().workspaces.set(reordered);
    saveWorkspaces();
}

void AppModel::setActiveWorkspace(const QUuid& workspaceId) {
    workspaceList().activeWorkspaceId.set(workspaceId);
}

qsizetype AppModel::workspaceIndex(const QUuid& workspaceId) const {
    const QList<Workspace>& list = workspaceList().workspaces.get();
    const auto found = std::find_if(list.cbegin(), list.cend(),
                                    [&](const Workspace& w) { return w.id == workspaceId; });
    return found == list.cend() ? -1 : found - list.cbegin();
}

// ---- Items ----

AppModel::SavedItemFields
AppModel::savedItemFields(const QUuid& serverId, const QString& sessionName,
                          const std::optional<QString>& socketName) const {
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    SavedItemFields fields;
    for (const Workspace& workspace : workspaceList().workspaces.get())
        for (const WorkspaceItem& item : workspace.items) {
            if (!namesSession(item, serverId, sessionName, socket))
                continue;
            if (isEmptyText(fields.cachedTitle) && !isEmptyText(item.cachedTitle))
                fields.cachedTitle = item.cachedTitle;
            if (isEmptyText(fields.claudeConversationId) && !isEmptyText(item.claudeConversationId))
                fields.claudeConversationId = item.claudeConversationId;
            if (isUsable(item.providerSessionRef))
                gatherReference(fields.providerSessionRef, *item.providerSessionRef);
        }
    return fields;
}

bool AppModel::mergeSavedFields(const WorkspaceItem& source, qsizetype itemIndex,
                                qsizetype workspaceIndex) {
    WorkspaceItem merged = workspaceList().workspaces.get().at(workspaceIndex).items.at(itemIndex);
    if (isEmptyText(merged.cachedTitle) && !isEmptyText(source.cachedTitle))
        merged.cachedTitle = source.cachedTitle;
    if (isEmptyText(merged.claudeConversationId) && !isEmptyText(source.claudeConversationId))
        merged.claudeConversationId = source.claudeConversationId;
    if (isUsable(source.providerSessionRef)) {
        if (!isUsable(merged.providerSessionRef))
            merged.providerSessionRef = source.providerSessionRef;
        else
            merged.providerSessionRef->mergeMissingMetadata(*source.providerSessionRef);
    }
    if (merged == workspaceList().workspaces.get().at(workspaceIndex).items.at(itemIndex))
        return false;
    workspaceList().workspaces.modify(
        [&](QList<Workspace>& list) { list[workspaceIndex].items[itemIndex] = merged; });
    return true;
}

WorkspaceItem AppModel::movedItem(const QUuid& serverId, const QString& sessionName,
                                  const std::optional<QString>& socketName) const {
    SavedItemFields fields = savedItemFields(serverId, sessionName, socketName);
    return WorkspaceItem{.id = QUuid::createUuid(),
                         .serverId = serverId,
                         .tmuxSessionName = sessionName,
                         .socketName = socketName,
                         .layout = std::nullopt,
                         .cachedTitle = std::move(fields.cachedTitle),
                         .claudeConversationId = std::move(fields.claudeConversationId),
                         .providerSessionRef = std::move(fields.providerSessionRef)};
}

namespace {

qsizetype itemIndexOf(const Workspace& workspace, const WorkspaceItem& item) {
    const std::optional<QString> socket = Workspace::canonicalSocket(item.socketName);
    const auto found =
        std::find_if(workspace.items.cbegin(), workspace.items.cend(), [&](const WorkspaceItem& i) {
            return namesSession(i, item.serverId, item.tmuxSessionName, socket);
        });
    return found == workspace.items.cend() ? -1 : found - workspace.items.cbegin();
}

} // namespace

void AppModel::addItem(const WorkspaceItem& item, const QUuid& workspaceId) {
    const qsizetype target = workspaceIndex(workspaceId);
    if (target < 0)
        return;
    const qsizetype existing = itemIndexOf(workspaceList().workspaces.get().at(target), item);
    if (existing >= 0 && !mergeSavedFields(item, existing, target))
        return;
    workspaceList().workspaces.modify([&](QList<Workspace>& list) {
        if (existing < 0)
            list[target].items.append(item);
        list[target].updatedAt = m_dependencies.clock();
    });
    saveWorkspaces();
}

void AppModel::moveItem(const QUuid& serverId, const QString& sessionName,
                        const std::optional<QString>& socketName, const std::optional<QUuid>& from,
                        const QUuid& to) {
    // A target that names nothing would leave the session filed nowhere: change nothing.
    if (workspaceIndex(to) < 0)
        return;
    const WorkspaceItem arriving = movedItem(serverId, sessionName, socketName);
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    if (const qsizetype source = from ? workspaceIndex(*from) : -1; source >= 0)
        workspaceList().workspaces.modify([&](QList<Workspace>& list) {
            list[source].items.removeIf([&](const WorkspaceItem& item) {
                return namesSession(item, serverId, sessionName, socket);
            });
            list[source].updatedAt = m_dependencies.clock();
        });
    const qsizetype target = workspaceIndex(to);
    const qsizetype existing = itemIndexOf(workspaceList().workspaces.get().at(target), arriving);
    if (existing < 0 || mergeSavedFields(arriving, existing, target))
        workspaceList().workspaces.modify([&](QList<Workspace>& list) {
            if (existing < 0)
                list[target].items.append(arriving);
            list[target].updatedAt = m_dependencies.clock();
        });
    saveWorkspaces();
}

void AppModel::moveItemAcrossWorkspaces(const QUuid& serverId, const QString& sessionName,
                                        const std::optional<QString>& socketName, const QUuid& to) {
    // A target that names nothing would leave the session filed nowhere: change nothing.
    if (workspaceIndex(to) < 0)
        return;
    const WorkspaceItem arriving = movedItem(serverId, sessionName, socketName);
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    QList<Workspace> list = workspaceList().workspaces.get();
    bool swept = false;
    for (Workspace& workspace : list) {
        if (workspace.id == to)
            continue;
        if (workspace.items.removeIf([&](const WorkspaceItem& item) {
                return namesSession(item, serverId, sessionName, socket);
            }) > 0) {
            workspace.updatedAt = m_dependencies.clock();
            swept = true;
        }
    }
    if (swept)
        workspaceList().workspaces.set(list);
    addItem(arriving, to);
    saveWorkspaces();
}

void AppModel::removeItem(const QUuid& itemId, const QUuid& workspaceId) {
    const qsizetype index = workspaceIndex(workspaceId);
    if (index < 0)
        return;
    workspaceList().workspaces.modify([&](QList<Workspace>& list) {
        list[index].items.removeIf([&](const WorkspaceItem& item) { return item.id == itemId; });
        list[index].updatedAt = m_dependencies.clock();
    });
    saveWorkspaces();
}

void AppModel::moveAllItems(const QUuid& from, const QUuid& to) {
    const qsizetype source = workspaceIndex(from);
    const qsizetype target = workspaceIndex(to);
    if (from == to || source < 0 || target < 0 ||
        workspaceList().workspaces.get().at(source).items.isEmpty())
        return;
    const QList<WorkspaceItem> items = workspaceList().workspaces.get().at(source).items;
    for (const WorkspaceItem& item : items) {
        if (const qsizetype existing =
                itemIndexOf(workspaceList().workspaces.get().at(target), item);
            existing >= 0) {
            mergeSavedFields(item, existing, target);
            continue;
        }
        WorkspaceItem copy = item;
        copy.id = QUuid::createUuid();
        copy.layout = std::nullopt;
        workspaceList().workspaces.modify(
            [&](QList<Workspace>& list) { list[target].items.append(copy); });
    }
    workspaceList().workspaces.modify([&](QList<Workspace>& list) {
        list[source].items.clear();
        list[source].updatedAt = m_dependencies.clock();
        list[target].updatedAt = m_dependencies.clock();
    });
    saveWorkspaces();
}

void AppModel::updatePaneLayout(const PaneLayout& layout, const QUuid& itemId,
                                const QUuid& workspaceId) {
    const qsizetype index = workspaceIndex(workspaceId);
    if (index < 0)
        return;
    const QList<WorkspaceItem>& items = workspaceList().workspaces.get().at(index).items;
    const auto found = std::find_if(items.cbegin(), items.cend(),
                                    [&](const WorkspaceItem& item) { return item.id == itemId; });
    if (found == items.cend())
        return;
    const qsizetype itemIndex = found - items.cbegin();
    workspaceList().workspaces.modify([&](QList<Workspace>& list) {
        list[index].items[itemIndex].layout = layout;
        list[index].updatedAt = m_dependencies.clock();
    });
    saveWorkspaces();
}

} // namespace pelicarte
