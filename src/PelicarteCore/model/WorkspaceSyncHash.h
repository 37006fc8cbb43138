#pragma once

#include <QString>

#include <optional>

namespace pelicarte::WorkspaceSyncHash {

// A short identity of a session that does not depend on local ids: the first 32 lower-case hex
// digits of SHA-256 over "v1|host|port|user|session|socket", host and user lower-cased, the
// default socket (absent, empty or "default") written as nothing.
QString session(const QString& host, qint64 port, const QString& username,
                const QString& tmuxSessionName, const std::optional<QString>& socket);

} // namespace pelicarte::WorkspaceSyncHash
