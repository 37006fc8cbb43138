/*
 * Builds numbered servers and the bytes of a server list file, so that tests can plant a file and
 * compare what a store loads with freshly built values.
 */
#pragma once

#include "PelicarteCore/model/Server.h"
#include "StoreTestFolder.h"

namespace pelicarte::testing {

// Equal arguments give equal servers: server(1) carries uuid(1) and uuid(101).
inline Server server(int n, bool isDefault = false, QDateTime createdAt = utc(2025, 1, 1),
                     std::optional<QDateTime> lastConnectedAt = std::nullopt) {
    return {uuid(n),
            uuid(100 + n),
            QStringLiteral("Server %1").arg(n),
            QStringLiteral("host%1.example").arg(n),
            22,
            QStringLiteral("user%1").arg(n),
            ServerAuthMethod::deviceKey(QStringLiteral("device-private-key.v1")),
            isDefault,
            createdAt,
            lastConnectedAt};
}

inline QByteArray serversFile(const QJsonArray& entries) {
    return json::prettyBytes(entries);
}

} // namespace pelicarte::testing
