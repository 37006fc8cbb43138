#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace pelicarte {

// One usable Host block of the user's SSH client configuration.
struct SSHConfigHost {
    QString alias;
    std::optional<QString> hostname;
    std::optional<qint64> port;
    std::optional<QString> user;
    std::optional<QString> identityFile; // as written: no "~" expansion, quotes kept
    bool usesProxy = false;

    bool operator==(const SSHConfigHost&) const = default;
};

size_t qHash(const SSHConfigHost& host, size_t seed = 0);

} // namespace pelicarte
