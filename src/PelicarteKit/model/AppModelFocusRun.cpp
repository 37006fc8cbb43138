// Wires the focus run to the needing sessions, their samples, the cached order and the streak.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/FocusRun.h"
#include "PelicarteKit/model/SessionGroups.h"

namespace pelicarte {

std::unique_ptr<FocusRun> AppModel::makeFocusRun() {
    return std::make_unique<FocusRun>(FocusRun::Sources{
        .statusSampling = m_statusSampling.get(),
        .sessionWindows = m_sessionWindows.get(),
        .preferences = m_preferences.get(),
        .sessionsNeedingYou = [this] { return sessionGroups().sessionsNeedingYou(); },
        .clock = [this] { return m_dependencies.clock(); }});
}

} // namespace pelicarte
