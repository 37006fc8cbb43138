/*
 * Picks where the update action appears: nowhere unless an update is ready outside the store
 * build, then by whether the window is collapsed.
 */
#include "PelicarteCore/presentation/SessionWindowUpdatePresentation.h"

namespace pelicarte::SessionWindowUpdatePresentation {

SessionUpdateActionLocation actionLocation(const WindowState& state) {
    if (!state.updateReady || state.appStoreBuild)
        return SessionUpdateActionLocation::hidden;
    return state.collapsed ? SessionUpdateActionLocation::titlebar
                           : SessionUpdateActionLocation::banner;
}

} // namespace pelicarte::SessionWindowUpdatePresentation
