/*
 * Picks the opening view; a remembered mode counts only for a restore, and a restore without one
 * follows defaultToBrief.
 */
#include "PelicarteCore/presentation/RestoredSessionViewMode.h"

namespace pelicarte::RestoredSessionViewMode {

bool opensInReading(const Opening& opening) {
    if (opening.isRestore && opening.persistedMode)
        return *opening.persistedMode == SessionViewMode::reading;
    return opening.defaultToBrief;
}

} // namespace pelicarte::RestoredSessionViewMode
