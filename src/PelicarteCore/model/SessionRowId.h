#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// The shared identity text of recent and starred sessions: the server id as upper-case UUID
// text, "|", the socket name as given (nothing when absent), "|", the session name. Unescaped,
// so recents, favourites and live sessions match by plain text comparison.
QString sessionRowId(const QUuid& serverId, const std::optional<QString>& socketName,
                     const QString& tmuxSessionName);

} // namespace pelicarte
