// Wires the session labels to the listing lookup and the groups' filter the model keeps.
#include "PelicarteKit/labels/SessionLabels.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/sessiongroups/SessionGroups.h"
#include "PelicarteKit/titles/SessionTitles.h"

namespace pelicarte {

std::unique_ptr<SessionLabels> AppModel::Wiring::makeSessionLabels(AppModel& model) {
    return std::make_unique<SessionLabels>(SessionLabels::Sources{
        .directory = model.m_sessionDirectory.get(),
        .savedServers = model.m_savedServers.get(),
        .workspaceList = model.m_workspaceList.get(),
        .favorites = model.m_favorites.get(),
        .titles = model.m_sessionTitles.get(),
        .statusSampling = model.m_statusSampling.get(),
        .preferences = model.m_preferences.get(),
        .listedSession =
            [&model](const SessionStateKey& key) { return Wiring::listedSession(model, key); },
        .groups = model.m_sessionGroups.get()});
}

} // namespace pelicarte
