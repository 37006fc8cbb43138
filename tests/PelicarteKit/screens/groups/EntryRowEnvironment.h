#pragma once

#include "PelicarteKit/screens/groups/PseudoWorkspaceEntryRow.h"
#include "PelicarteKit/sessiongroups/SessionGroups.h"

namespace pelicarte::testing {

// The rows' environment over an owner of the model's features (the model or its fixture), as the
// sidebar fills it.
template <typename Owner>
PseudoWorkspaceEntryRow::Environment
entryRowEnvironment(Owner& owner, WindowEventBus& bus, WindowFocus& focus,
                    SessionSelectionModel& selection,
                    PseudoWorkspaceEntryRow::OpenWindow openWindow = {}) {
    return {owner.favorites(),
            owner.favoritesAsking(),
            owner.favoriteReconnection(),
            owner.sessionLabels(),
            owner.sessionWindows(),
            owner.sessionWindowsAsking(),
            owner.statusSampling(),
            owner.staleSnapshots(),
            owner.workspaceList(),
            owner.workspaceListAsking(),
            owner.sessionGroups(),
            bus,
            focus,
            selection,
            std::move(openWindow)};
}

} // namespace pelicarte::testing
