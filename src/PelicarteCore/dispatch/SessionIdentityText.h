#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// "<SERVER-UUID>|<socket or nothing>|<session>": the exact text that names one tmux session of a
// server. Parts are joined as they are, without escaping or folding of the socket name.
QString sessionIdentityText(const QUuid& serverId, const std::optional<QString>& socketName,
                            const QString& sessionName);

} // namespace pelicarte
