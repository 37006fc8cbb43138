// The model's wiring of the session groups: the listing, visibility and titles it asks of other
// features.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/SessionGroups.h"
#include "PelicarteKit/model/SessionLabels.h"

namespace pelicarte {

std::unique_ptr<SessionGroups> AppModel::makeSessionGroups() {
    return std::make_unique<SessionGroups>(SessionGroups::Sources{
        .directory = m_sessionDirectory.get(),
        .workspaces = m_workspaceList.get(),
        .favorites = m_favorites.get(),
        .statusSampling = m_statusSampling.get(),
        .titles = m_sessionTitles.get(),
        .listedSession =
            [this](const QUuid& serverId, const QString& sessionName,
                   const std::optional<QString>& socketName) {
                return listedSession(serverId, sessionName, socketName);
            },
        .visibleToViewer =
            [this](const QUuid& serverId, const QString& sessionName) {
                return sessionLabels().sessionVisibleToCurrentViewer(serverId, sessionName);
            },
        .usefulTitle =
            [this](const QString& title, const QUuid& serverId) {
                return sessionLabels().isUsefulSessionTitle(title, serverId);
            },
        .conversationId =
            [this](const QUuid& serverId, const QString& sessionName,
                   const std::optional<QString>& socketName) {
                return sessionLabels().resolvedClaudeSessionId(serverId, sessionName, socketName,
                                                               {serverId, sessionName, socketName});
            }});
}

} // namespace pelicarte
