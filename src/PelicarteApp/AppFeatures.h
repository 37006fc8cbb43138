#pragma once

#include "PelicarteKit/remotecontrol/RemoteControlResponder.h"
#include "PelicarteKit/shell/ShellFeatures.h"

namespace pelicarte {

// The application's features for the shell: the updater, the launch decision of the splash,
// notifications, the main window's frame, its New Session command, the model's Dispatch,
// dictation with its hot key, and the remote-control and self-screenshot channels with their
// command-line clients.
ShellFeatures appFeatures();
// The remote control's way to the services of the model the shell has attached, if any.
RemoteControlResponder::ServicesProvider
remoteControlServices(ShellFeatures::ModelProvider provider);
// Fills the terminal pane's seams with its overlays, banner, popover and session providers;
// once, before any window.
void registerFeatureViews();

} // namespace pelicarte
