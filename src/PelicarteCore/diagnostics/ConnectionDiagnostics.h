#pragma once

#include "PelicarteCore/diagnostics/ConnectionDiagnostic.h"

namespace pelicarte::ConnectionDiagnostics {

// How the text of a keyring failure begins (the secret store's errors), followed by the
// keyring's own reason.
inline constexpr const char* keyringFailurePrefix = "Pelicarte couldn't open your keyring: ";

// Turns a raw error text into a user sentence: a keyring failure repeats its reason, anything
// else goes through an ordered list of substring tests.
ConnectionDiagnostic translate(const QString& rawText);

// True when a line of the text shows that the server has no tmux.
bool indicatesMissingTmux(const QString& rawText);

} // namespace pelicarte::ConnectionDiagnostics
