#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace pelicarte {

// Everything needed to open an in-process connection.
struct SSHConnectionParameters {
    struct PrivateKeyBytes {
        QByteArray bytes;
        // Never read: keys needing a passphrase are refused as unsupported.
        std::optional<QString> passphrase;
        bool operator==(const PrivateKeyBytes&) const = default;
    };
    struct Password {
        QString password;
        bool operator==(const Password&) const = default;
    };
    struct SystemSSH {
        QString hostAlias;
        bool operator==(const SystemSSH&) const = default;
    };
    using Authentication = std::variant<PrivateKeyBytes, Password, SystemSSH>;

    QString hostname;
    int port = 22;
    QString username;
    Authentication authentication;
    // Informational: logins check the known-hosts store themselves.
    std::optional<QString> knownHostFingerprint;

    bool operator==(const SSHConnectionParameters&) const = default;
};

// Throws SSHError::other for a host or user name that begins with "-" or holds white space or
// control characters: such a name could turn into an option of a command line elsewhere.
void refuseUnsafeLoginNames(const QString& hostname, const QString& username);

} // namespace pelicarte
