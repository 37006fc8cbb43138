#pragma once

#include <QString>

#include <optional>

namespace pelicarte::AboutVersionFormatter {

// "Version <short> (build <build>)", or without the build part when the build is blank; a blank
// short version reads "v0.1".
QString displayVersion(const std::optional<QString>& shortVersion,
                       const std::optional<QString>& build);

} // namespace pelicarte::AboutVersionFormatter
