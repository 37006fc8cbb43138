/*
 * Reads and writes the model's view flags straight from the standard defaults, keeping no copy in
 * the model, so a change made elsewhere shows at the next call.
 */
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/DefaultsStore.h"

namespace pelicarte {

bool AppModel::hasSeenWelcomeTour() const {
    return m_dependencies.standardDefaults->boolValue(welcomeTourSeenKey);
}

void AppModel::markWelcomeTourSeen() {
    DefaultsStore& defaults = *m_dependencies.standardDefaults;
    defaults.set(welcomeTourSeenKey, true);
    defaults.sync();
}

bool AppModel::useCompactSpecialGroups() const {
    const DefaultsStore& defaults = *m_dependencies.standardDefaults;
    // A key never stored counts as true; only a stored false turns the compact groups off.
    return !defaults.contains(compactSpecialGroupsUserDefaultsKey) ||
           defaults.boolValue(compactSpecialGroupsUserDefaultsKey);
}

} // namespace pelicarte
