#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pelicarte {

// Everything the signed-in state keeps across launches, as one JSON text in one secret store item.
// apiKey and sessionCookie are secrets.
struct GatewayCredentialRecord {
    qint64 version = 1;
    std::optional<QString> apiKey;
    std::optional<QString> keyId;
    std::optional<QString> userId;
    std::optional<QString> sessionCookie;
    QString clientInstanceId;
    qint64 generation = 0;
    std::optional<qint64> pendingSignOutGeneration;

    bool operator==(const GatewayCredentialRecord&) const = default;

    // "pelicarte-" and a new random UUID in lower case.
    static QString newClientInstanceId();

    // Compact JSON with absent optionals left out.
    QByteArray toJson() const;
    // Requires version, clientInstanceId and generation; ignores unknown keys.
    static std::optional<GatewayCredentialRecord> fromJson(const QByteArray& json);
};

} // namespace pelicarte
