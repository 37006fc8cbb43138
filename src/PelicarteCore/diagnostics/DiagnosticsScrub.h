#pragma once

#include <QString>

namespace pelicarte::DiagnosticsScrub {

// Removes private keys, URL passwords, authorization values, bearer tokens, secret-like
// assignments and well-known API tokens from text that leaves the device.
QString scrub(const QString& text);

} // namespace pelicarte::DiagnosticsScrub
