// Wires the session labels to the listing lookup, the cached titles and the groups' filter the
// model keeps.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/SessionGroups.h"
#include "PelicarteKit/model/SessionLabels.h"
#include "PelicarteKit/model/SessionTitles.h"

namespace pelicarte {

std::unique_ptr<SessionLabels> AppModel::makeSessionLabels() {
    return std::make_unique<SessionLabels>(SessionLabels::Sources{
        .directory = m_sessionDirectory.get(),
        .workspaceList = m_workspaceList.get(),
        .favorites = m_favorites.get(),
        .titles = m_sessionTitles.get(),
        .statusSampling = m_statusSampling.get(),
        .preferences = m_preferences.get(),
        .listedSession =
            [this](const SessionStateKey& key) {
                return listedSession(key.serverId, key.sessionName, key.socketName);
            },
        .firstCachedTitle =
            [this](const SessionStateKey& key) {
                return sessionTitles().firstCachedTitle(key.serverId, key.sessionName,
                                                        key.socketName);
            },
        .shownInGroups =
            [this](const QUuid& serverId, const QString& sessionName) {
                return sessionGroups().shownInGroups(serverId, sessionName);
            }});
}

} // namespace pelicarte
