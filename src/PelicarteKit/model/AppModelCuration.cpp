// The model's wiring of the curated lists: their stores and the saves they report.
#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/model/StorageNotices.h"

namespace pelicarte {

std::unique_ptr<Curation> AppModel::Wiring::makeCuration(AppModel& model,
                                                         const AppModelDependencies& dependencies) {
    return std::make_unique<Curation>(
        Curation::Sources{.model = &model,
                          .clock = [&model] { return model.m_dependencies.clock(); },
                          .destinationsStore = dependencies.dispatchDestinationsStore,
                          .tagStore = dependencies.tagStore,
                          .sessionTagsStore = dependencies.sessionTagsStore,
                          .cannedPromptsStore = dependencies.cannedPromptsStore},
        Curation::FollowUps{.saveList = [&model](const QString& source, const QString& prefix,
                                                 const std::function<void()>& write) {
            model.storageNotices().saveList(source, prefix, write);
        }});
}

} // namespace pelicarte
