// What the user looks at: the session on screen, and one-shot clean repaints of a session's
// next terminal start.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/SessionWindows.h"
#include "PelicarteKit/model/ViewingIntents.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include "PelicarteCore/json/JsonCoding.h"

#include <algorithm>

namespace pelicarte {

namespace {

// The socket as given: an absent socket and "default" are different intents.
QString cleanRepaintKey(const QUuid& serverId, const QString& sessionName,
                        const std::optional<QString>& socketName) {
    return json::uuidText(serverId) + QLatin1Char('|') + socketName.value_or(QString()) +
           QLatin1Char('|') + sessionName;
}

} // namespace

QList<Workspace> AppModel::workspaces(const QString& containingSessionNamed, const QUuid& on,
                                      const std::optional<QString>& socketName) const {
    return workspaceList().workspacesContainingSession(containingSessionNamed, on, socketName);
}

void AppModel::markCurrentlyViewing(const QUuid& serverId, const QString& sessionName,
                                    const std::optional<QString>& socketName) {
    sessionWindows().currentlyViewingServerId.set(serverId);
    sessionWindows().currentlyViewingSessionName.set(sessionName);
    sessionWindows().currentlyViewingSocketName.set(socketName);
    const QList<Workspace> holding = workspaces(sessionName, serverId, socketName);
    if (!holding.isEmpty()) {
        workspaceList().activeWorkspaceId.set(holding.first().id);
        return;
    }
    const std::optional<QUuid> active = workspaceList().activeWorkspaceId.get();
    if (!active)
        return;
    WorkspaceItem item;
    item.id = QUuid::createUuid();
    item.serverId = serverId;
    item.tmuxSessionName = sessionName;
    item.socketName = socketName;
    workspaceList().addItem(item, *active);
}

void AppModel::clearCurrentlyViewing() {
    sessionWindows().currentlyViewingServerId.set(std::nullopt);
    sessionWindows().currentlyViewingSessionName.set(std::nullopt);
    sessionWindows().currentlyViewingSocketName.set(std::nullopt);
}

void AppModel::requestCleanRepaint(const QUuid& serverId, const QString& sessionName,
                                   const std::optional<QString>& socketName) {
    viewingIntents().pendingCleanRepaintKeys.insert(
        cleanRepaintKey(serverId, sessionName, socketName));
}

bool AppModel::consumeCleanRepaintIntent(const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName) {
    return viewingIntents().pendingCleanRepaintKeys.remove(
        cleanRepaintKey(serverId, sessionName, socketName));
}

// ---- Session-window requests ----

void AppModel::requestOpenSessionWindow(const SessionWindowKey& key) {
    sessionWindows().requestOpenSessionWindow(key);
}

} // namespace pelicarte
