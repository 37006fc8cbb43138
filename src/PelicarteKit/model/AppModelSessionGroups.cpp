// The model's wiring of the session groups: the listing, visibility and titles it asks of other
// features.
#include "PelicarteKit/labels/SessionLabels.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/sessiongroups/SessionGroups.h"

namespace pelicarte {

std::unique_ptr<SessionGroups> AppModel::Wiring::makeSessionGroups(AppModel& model) {
    return std::make_unique<SessionGroups>(SessionGroups::Sources{
        .directory = model.m_sessionDirectory.get(),
        .savedServers = model.m_savedServers.get(),
        .workspaces = model.m_workspaceList.get(),
        .favorites = model.m_favorites.get(),
        .statusSampling = model.m_statusSampling.get(),
        .titles = model.m_sessionTitles.get(),
        .listedSession =
            [&model](const QUuid& serverId, const QString& sessionName,
                     const std::optional<QString>& socketName) {
                return Wiring::listedSession(model, {serverId, sessionName, socketName});
            },
        .visibleToViewer =
            [&model](const QUuid& serverId, const QString& sessionName) {
                return model.sessionLabels().sessionVisibleToCurrentViewer(serverId, sessionName);
            },
        .visibilityRevision = [&model] { return model.sessionLabels().visibilityRevision(); },
        .usefulTitle =
            [&model](const QString& title, const QUuid& serverId) {
                return model.sessionLabels().isUsefulSessionTitle(title, serverId);
            },
        .conversationId =
            [&model](const QUuid& serverId, const QString& sessionName,
                     const std::optional<QString>& socketName) {
                return model.sessionLabels().resolvedClaudeSessionId(
                    serverId, sessionName, socketName, {serverId, sessionName, socketName});
            }});
}

} // namespace pelicarte
