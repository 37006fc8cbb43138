// The model's wiring of the curated lists: their stores and the saves they report.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/Curation.h"
#include "PelicarteKit/model/StorageNotices.h"

namespace pelicarte {

std::unique_ptr<Curation> AppModel::makeCuration(const AppModelDependencies& dependencies) {
    return std::make_unique<Curation>(
        Curation::Sources{.model = this,
                          .clock = [this] { return m_dependencies.clock(); },
                          .destinationsStore = dependencies.dispatchDestinationsStore,
                          .tagStore = dependencies.tagStore,
                          .sessionTagsStore = dependencies.sessionTagsStore,
                          .cannedPromptsStore = dependencies.cannedPromptsStore},
        Curation::FollowUps{.saveList = [this](const QString& source, const QString& prefix,
                                               const std::function<void()>& write) {
            storageNotices().saveList(source, prefix, write);
        }});
}

} // namespace pelicarte
