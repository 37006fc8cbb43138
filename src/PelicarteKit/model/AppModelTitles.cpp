// The model's wiring of the session titles: the usefulness of a title that the labels judge, and
// the swept servers and detached conversations that the sidecars bring up to date.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/SessionDiscovery.h"
#include "PelicarteKit/model/SessionLabels.h"
#include "PelicarteKit/model/SessionTitles.h"

namespace pelicarte {

std::unique_ptr<SessionTitles>
AppModel::makeSessionTitles(const AppModelDependencies& dependencies) {
    return std::make_unique<SessionTitles>(
        SessionTitles::Sources{.model = this,
                               .clock = [this] { return m_dependencies.clock(); },
                               .directory = m_sessionDirectory.get(),
                               .workspaceList = m_workspaceList.get(),
                               .favorites = m_favorites.get(),
                               .store = dependencies.sessionTitleStore,
                               .isUsefulSessionTitle =
                                   [this](const QString& title, const QUuid& serverId) {
                                       return sessionLabels().isUsefulSessionTitle(title, serverId);
                                   }},
        SessionTitles::FollowUps{
            .noteSwept = [this](const QUuid& serverId) { sessionDiscovery().noteSwept(serverId); },
            .rebuildDetachedClaudeSessions = [this] { rebuildDetachedClaudeSessions(); }});
}

} // namespace pelicarte
