#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace pelicarte::testing {

// A P-256 key and a certificate for one IP address, signed by that key, valid for two days.
struct SelfSignedCertificate {
    QSslCertificate certificate;
    QSslKey key;

    // Made with libcrypto in memory. Throws std::runtime_error when a step fails.
    static SelfSignedCertificate forAddress(const QString& ipAddress);
};

} // namespace pelicarte::testing
