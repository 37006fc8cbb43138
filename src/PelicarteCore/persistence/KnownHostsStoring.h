#pragma once

#include <QString>

#include <optional>

namespace pelicarte {

// The trust-on-first-use host-key store, keyed by host, ":" and the port in decimal.
// Implementations guard themselves: they may be called from any thread. Each call may throw the
// store's error.
class KnownHostsStoring {
public:
    virtual ~KnownHostsStoring() = default;

    virtual std::optional<QString> fingerprint(const QString& host, int port) = 0;
    virtual void trust(const QString& host, int port, const QString& fingerprint) = 0;
    virtual void revoke(const QString& host, int port) = 0;

    static QString endpointKey(const QString& host, int port) {
        return host + QLatin1Char(':') + QString::number(port);
    }
};

} // namespace pelicarte
