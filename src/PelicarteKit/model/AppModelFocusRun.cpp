// Wires the focus run to the needing sessions, their samples, the cached order and the streak.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/focus/FocusRun.h"
#include "PelicarteKit/sessiongroups/SessionGroups.h"

namespace pelicarte {

std::unique_ptr<FocusRun> AppModel::Wiring::makeFocusRun(AppModel& model) {
    return std::make_unique<FocusRun>(
        FocusRun::Sources{.statusSampling = model.m_statusSampling.get(),
                          .sessionWindows = model.m_sessionWindows.get(),
                          .preferences = model.m_preferences.get(),
                          .groups = model.m_sessionGroups.get(),
                          .clock = model.m_dependencies.clock});
}

} // namespace pelicarte
