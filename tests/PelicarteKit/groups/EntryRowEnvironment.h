/*
 * Puts together the Environment that tests hand to PseudoWorkspaceEntryRow, with the features
 * taken from the model and the event bus, focus and selection passed by reference from the caller,
 * who goes on owning them.
 */
#pragma once

#include "PelicarteKit/groups/PseudoWorkspaceEntryRow.h"
#include "PelicarteKit/model/AppModel.h"

namespace pelicarte::testing {

// The rows' environment over the model's features, as the sidebar fills it.
inline PseudoWorkspaceEntryRow::Environment
entryRowEnvironment(AppModel& model, WindowEventBus& bus, WindowFocus& focus,
                    SessionSelectionModel& selection,
                    PseudoWorkspaceEntryRow::OpenWindow openWindow = {}) {
    // Filled by position, so the order has to follow that of Environment. Without an openWindow
    // argument its place is taken by an empty one.
    return {model.favorites(),
            model.sessionLabels(),
            model.sessionWindows(),
            model.statusSampling(),
            model.staleSnapshots(),
            model.workspaceList(),
            bus,
            focus,
            selection,
            std::move(openWindow)};
}

} // namespace pelicarte::testing
