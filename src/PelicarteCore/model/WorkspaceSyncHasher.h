#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pelicarte {

// The sync hashes of one server's sessions: the server's part of the hashed text is made once,
// so hashing a workspace's items costs little more than the digests.
class WorkspaceSyncHasher {
public:
    WorkspaceSyncHasher(const QString& host, qint64 port, const QString& username);

    // The hash of WorkspaceSyncHash::session for this server.
    QString session(const QString& tmuxSessionName, const std::optional<QString>& socket) const;

private:
    // "v1|host|port|user|" in UTF-8, host and user lower-cased.
    QByteArray m_prefix;
};

} // namespace pelicarte
