#pragma once

#include <QJsonObject>
#include <QString>

namespace pelicarte {

// How a server logs in. The first three kinds name the secret store account that holds the secret;
// systemSSHConfig names a host alias of the user's own SSH configuration.
struct ServerAuthMethod {
    enum class Kind { deviceKey, importedKey, password, systemSSHConfig };

    Kind kind = Kind::deviceKey;
    QString payload; // secret store account, or host alias for systemSSHConfig

    bool operator==(const ServerAuthMethod&) const = default;

    static ServerAuthMethod deviceKey(const QString& secretStoreAccount) {
        return {Kind::deviceKey, secretStoreAccount};
    }
    static ServerAuthMethod importedKey(const QString& secretStoreAccount) {
        return {Kind::importedKey, secretStoreAccount};
    }
    static ServerAuthMethod password(const QString& secretStoreAccount) {
        return {Kind::password, secretStoreAccount};
    }
    static ServerAuthMethod systemSSHConfig(const QString& hostAlias) {
        return {Kind::systemSSHConfig, hostAlias};
    }

    // How people call the kind: "device key", "imported key", "password" or "system SSH config".
    static QString kindName(Kind kind);

    // {"<case>": {"keychainAccount" | "hostAlias": text}}
    QJsonObject toJson() const;
    // Exactly one case key must be present; other members are ignored. Throws json::DecodeError.
    static ServerAuthMethod fromJson(const QJsonObject& object);
};

size_t qHash(const ServerAuthMethod& method, size_t seed = 0);

} // namespace pelicarte
