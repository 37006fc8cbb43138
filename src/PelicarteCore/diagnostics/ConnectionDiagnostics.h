#pragma once

#include "PelicarteCore/diagnostics/ConnectionDiagnostic.h"

namespace pelicarte::ConnectionDiagnostics {

// Turns a raw error text into a user sentence by an ordered list of substring tests.
ConnectionDiagnostic translate(const QString& rawText);

// True when a line of the text shows that the server has no tmux.
bool indicatesMissingTmux(const QString& rawText);

} // namespace pelicarte::ConnectionDiagnostics
