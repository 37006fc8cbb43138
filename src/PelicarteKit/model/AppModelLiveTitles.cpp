// Live titles of sampled sessions.
#include "PelicarteKit/events/PublishedChanges.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/SessionLabels.h"
#include "PelicarteKit/model/SessionTitles.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include "PelicarteCore/model/SessionTitleFilter.h"

namespace pelicarte {

// Records a title in two places: the live titles, whether or not a workspace holds the session,
// and then the cached title of each matching workspace item.
void AppModel::recordLiveSessionTitle(const QUuid& serverId, const QString& sessionName,
                                      const std::optional<QString>& socketName,
                                      const QString& title) {
    const QString cleaned = SessionTitleFilter::clean(title);
    if (cleaned.isEmpty() || cleaned == sessionName ||
        !sessionLabels().isUsefulSessionTitle(cleaned, serverId))
        return;
    const LiveTitleKey key{serverId, sessionName, socketName};
    setEntry(sessionTitles().liveSessionTitles, key, std::optional(cleaned));
    if (noteRestoredSessionTitle(key, cleaned))
        persistSessionTitles();

    // The live title is keyed by the socket as given, but items are matched by canonical socket,
    // since an item may have stored another spelling of the default one.
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    // Read once, so all workspaces touched by this title carry the same time.
    const QDateTime now = m_dependencies.clock();
    QList<Workspace> list = workspaceList().workspaces.get();
    bool changed = false;
    for (Workspace& workspace : list) {
        // Only a title that differs from the cached one counts as a change. A sweep that reports
        // the same title again neither moves updatedAt nor saves.
        bool workspaceChanged = false;
        for (WorkspaceItem& item : workspace.items)
            if (item.serverId == serverId && item.tmuxSessionName == sessionName &&
                Workspace::canonicalSocket(item.socketName) == socket &&
                item.cachedTitle != cleaned) {
                item.cachedTitle = cleaned;
                workspaceChanged = true;
            }
        if (workspaceChanged) {
            workspace.updatedAt = now;
            changed = true;
        }
    }
    if (!changed)
        return;
    workspaceList().workspaces.set(std::move(list));
    workspaceList().saveWorkspaces();
}

} // namespace pelicarte
