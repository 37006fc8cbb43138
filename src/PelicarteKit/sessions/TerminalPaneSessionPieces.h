#pragma once

#include "PelicarteKit/pane/TerminalPaneToolbarPieces.h"

namespace pelicarte {

// The session list's badge, favourite and tag menus and connection details, and the sidebar's
// server list, as the pane's toolbar shows them.
namespace TerminalPaneSessionPieces {

TerminalPaneToolbarPieces make();
// Registers make() with every pane.
void install();

} // namespace TerminalPaneSessionPieces

} // namespace pelicarte
