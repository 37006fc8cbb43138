#pragma once

#include <QString>

#include <optional>

namespace pelicarte::WindowTitle {

// "Sessions in <workspace>", followed by " — <server>" when sessions of two or more servers
// are shown and the server has a name.
QString sessionsWindow(const QString& workspaceName, const std::optional<QString>& serverName,
                       qint64 serverCount);

} // namespace pelicarte::WindowTitle
