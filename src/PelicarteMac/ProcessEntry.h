#pragma once

#include <QStringList>

#include <optional>

namespace pelicarte {

// The first steps of the process, before any application object exists.
namespace ProcessEntry {

// Prints the version report and returns 0 when the arguments ask for it; nothing otherwise.
std::optional<int> handleVersionRequest(const QStringList& arguments);

} // namespace ProcessEntry
} // namespace pelicarte
