#pragma once

#include "PelicarteCore/persistence/KnownHostsStoring.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace pelicarte {

// Pins the first host key a host and port present and refuses a different one later. One
// validator per login attempt; it may run on the session's worker thread.
class TrustOnFirstUseHostKeyValidator {
public:
    struct Mismatch {
        QString expected;
        QString actual;
        bool operator==(const Mismatch&) const = default;
    };

    TrustOnFirstUseHostKeyValidator(std::shared_ptr<KnownHostsStoring> knownHosts, QString host,
                                    int port);

    // Called with the presented host key's SSH wire blob before authentication. Returns to let
    // the login go on; throws the store's error or HostKeyChangedError to refuse it.
    void validate(const QByteArray& hostKeyBlob);

    std::optional<Mismatch> recordedMismatch() const;

    // "SHA256:" and the unpadded base64 of the blob's SHA-256 digest.
    static QString fingerprint(const QByteArray& keyBlob);

private:
    void logStoreError(const std::exception& error) const;

    const std::shared_ptr<KnownHostsStoring> m_knownHosts;
    const QString m_host;
    const int m_port;
    mutable std::mutex m_lock;
    std::optional<Mismatch> m_recordedMismatch;
};

} // namespace pelicarte
