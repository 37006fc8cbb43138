#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/model/RemoteControlRequests.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include <algorithm>

namespace pelicarte {

void AppModel::requestRemoteControlSelect(const QUuid& serverId, const QString& sessionName,
                                          const std::optional<QString>& socketName,
                                          const std::optional<QString>& title) {
    const auto& previous = m_remoteControl->remoteControlSelectIntent.get();
    const qint64 token = previous ? previous->token + 1 : 1;
    m_remoteControl->remoteControlSelectIntent.set(
        RemoteControlSelectIntent{serverId, sessionName, socketName, title, token});
}

bool AppModel::claimRemoteControlOpen(qint64 token) {
    if (token <= m_remoteControl->greatestClaimedToken)
        return false;
    m_remoteControl->greatestClaimedToken = token;
    return true;
}

QList<Workspace>
AppModel::workspacesContainingSession(const QString& sessionName, const QUuid& serverId,
                                      const std::optional<QString>& socketName) const {
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    QList<Workspace> holding;
    for (const Workspace& workspace : m_workspaceList->workspaces.get()) {
        const bool holds =
            std::any_of(workspace.items.cbegin(), workspace.items.cend(), [&](const auto& item) {
                return item.serverId == serverId && item.tmuxSessionName == sessionName &&
                       Workspace::canonicalSocket(item.socketName) == socket;
            });
        if (holds)
            holding.append(workspace);
    }
    return holding;
}

} // namespace pelicarte
