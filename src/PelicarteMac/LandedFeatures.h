#pragma once

#include "PelicarteKit/shell/ShellFeatures.h"

namespace pelicarte {

// The shell's features as far as they have landed: the updater, the launch decision of the
// splash, the model's Dispatch, and, until the main window's frame exists, stand-in content that
// presents the welcome tour.
ShellFeatures landedFeatures();

} // namespace pelicarte
