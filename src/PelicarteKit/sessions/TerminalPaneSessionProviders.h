#pragma once

#include "PelicarteKit/pane/TerminalPaneToolbarProviders.h"

namespace pelicarte {

// The session list's badge, favourite and tag menus and connection details, and the sidebar's
// server list, as the pane's toolbar shows them.
namespace TerminalPaneSessionProviders {

TerminalPaneToolbarProviders make();
// Registers make() with every pane.
void install();

} // namespace TerminalPaneSessionProviders

} // namespace pelicarte
