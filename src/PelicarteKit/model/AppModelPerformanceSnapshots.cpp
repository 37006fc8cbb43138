// Wires the performance snapshots to the features whose counts they record.
#include "PelicarteKit/directory/SessionDirectory.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/model/PerformanceSnapshots.h"
#include "PelicarteKit/sessiongroups/SessionGroups.h"

namespace pelicarte {

// Builds the performance snapshots from pointers to the model's features plus its log, clock and
// sleep function. The pointers are read once, during this call, so the features must already exist
// by then and must outlive the returned object. The follow-up holds the model by reference, so the
// model must outlive it too.
std::unique_ptr<PerformanceSnapshots> AppModel::Wiring::makePerformanceSnapshots(AppModel& model) {
    return std::make_unique<PerformanceSnapshots>(
        PerformanceSnapshots::Sources{.model = &model,
                                      .directory = model.m_sessionDirectory.get(),
                                      .savedServers = model.m_savedServers.get(),
                                      .sessionWindows = model.m_sessionWindows.get(),
                                      .statusSampling = model.m_statusSampling.get(),
                                      .detachedConversations = model.m_detachedConversations.get(),
                                      .favorites = model.m_favorites.get(),
                                      .storageNotices = model.m_storageNotices.get(),
                                      .groups = model.m_sessionGroups.get(),
                                      .log = Wiring::logOf(model),
                                      .clock = model.m_dependencies.clock,
                                      .loopSleep = model.m_dependencies.loopSleep},
        PerformanceSnapshots::FollowUps{.takePerformanceSnapshot = [&model] {
            // Looks the snapshots up through the model when it is called, not when it is created,
            // because the object being built here is not yet in the model's hands.
            return model.performanceSnapshots().takePerformanceSnapshot();
        }});
}

} // namespace pelicarte
