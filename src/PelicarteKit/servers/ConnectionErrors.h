#pragma once

#include "PelicarteCore/diagnostics/ConnectionDiagnostic.h"

#include <QString>

#include <exception>

// What a failed connection or remote operation tells, for whoever caught it.
namespace pelicarte::ConnectionErrors {

bool isCancellation(const std::exception_ptr& error);
// The transport's raw message, else the error's full text.
QString rawMessageOf(const std::exception_ptr& error);
// The error's full text description.
QString fullDescriptionOf(const std::exception_ptr& error);
ConnectionDiagnostic diagnosticOf(const std::exception_ptr& error);

} // namespace pelicarte::ConnectionErrors
