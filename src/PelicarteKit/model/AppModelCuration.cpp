// The model's wiring of the curated lists: their stores and the saves they report.
#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/storage/StorageNotices.h"

namespace pelicarte {

// The four stores and the clock come straight from the dependencies, and a store that is absent
// there is passed on as null. The storage notices are a raw pointer owned by the model, so they
// must be built before this is called.
std::unique_ptr<Curation> AppModel::Wiring::makeCuration(AppModel& model) {
    return std::make_unique<Curation>(
        Curation::Sources{.model = &model,
                          .clock = model.m_dependencies.clock,
                          .saves = model.m_storageNotices.get(),
                          .destinationsStore = model.m_dependencies.dispatchDestinationsStore,
                          .tagStore = model.m_dependencies.tagStore,
                          .sessionTagsStore = model.m_dependencies.sessionTagsStore,
                          .cannedPromptsStore = model.m_dependencies.cannedPromptsStore});
}

} // namespace pelicarte
