// The model's wiring of the session titles: the usefulness of a title that the labels judge.
#include "PelicarteKit/labels/SessionLabels.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/titles/SessionTitles.h"

namespace pelicarte {

std::unique_ptr<SessionTitles> AppModel::Wiring::makeSessionTitles(AppModel& model) {
    return std::make_unique<SessionTitles>(SessionTitles::Sources{
        .model = &model,
        .clock = model.m_dependencies.clock,
        .directory = model.m_sessionDirectory.get(),
        .workspaceList = model.m_workspaceList.get(),
        .favorites = model.m_favorites.get(),
        .store = model.m_dependencies.sessionTitleStore,
        .isUsefulSessionTitle =
            [&model](const QString& title, const QUuid& serverId) {
                return model.sessionLabels().isUsefulSessionTitle(title, serverId);
            },
        .statusSampling = model.m_statusSampling.get()});
}

} // namespace pelicarte
