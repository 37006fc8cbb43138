#pragma once

#include "PelicarteKit/shell/ShellFeatures.h"

namespace pelicarte {

// The shell's features as far as they have landed: the updater, the launch decision of the
// splash, the main window's frame, its New Session command, the model's Dispatch, and the
// remote-control and self-screenshot channels with their command-line clients.
ShellFeatures landedFeatures();
// Fills the views' seams with the views that have landed; once, before any window.
void registerLandedViews();

} // namespace pelicarte
