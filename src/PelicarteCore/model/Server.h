#pragma once

#include "PelicarteCore/model/ServerAuthMethod.h"
#include "PelicarteCore/model/ValueHash.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <tuple>

namespace pelicarte {

// One saved server. Holds no secret: the login method names the secret store account.
struct Server {
    QUuid id;
    // A second identity that lasts as long as this record; write leases bind to it.
    QUuid lifetimeToken;
    QString displayName;
    QString hostname;
    qint64 port = 0;
    QString username;
    ServerAuthMethod authMethod;
    bool isDefault = false;
    QDateTime createdAt;
    std::optional<QDateTime> lastConnectedAt;

    bool operator==(const Server&) const = default;
    auto fields() const {
        return std::tie(id, lifetimeToken, displayName, hostname, port, username, authMethod,
                        isDefault, createdAt, lastConnectedAt);
    }

    QJsonObject toJson() const;
    // A missing or null "lifetimeToken" gets a fresh random token. Throws json::DecodeError.
    static Server fromJson(const QJsonObject& object);
};

inline size_t qHash(const Server& server, size_t seed = 0) {
    return hashFields(server, seed);
}

} // namespace pelicarte
