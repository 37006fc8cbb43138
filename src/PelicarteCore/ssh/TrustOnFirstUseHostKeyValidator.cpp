/*
 * Checks a server's host key against the fingerprint stored for its host and port. validate()
 * stores the fingerprint if there is none, returns if it matches, and otherwise records the
 * mismatch and throws. The record outlives the exception, so recordedMismatch() can still report
 * it afterwards.
 */
#include "PelicarteCore/ssh/TrustOnFirstUseHostKeyValidator.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/ssh/HostKeyChangedError.h"
#include "PelicarteCore/ssh/SSHError.h"

#include <QCryptographicHash>

namespace pelicarte {

namespace {

const QString category = QStringLiteral("hostkey");

} // namespace

TrustOnFirstUseHostKeyValidator::TrustOnFirstUseHostKeyValidator(
    std::shared_ptr<KnownHostsStoring> knownHosts, QString host, int port)
    : m_knownHosts(std::move(knownHosts)), m_host(std::move(host)), m_port(port) {}

void TrustOnFirstUseHostKeyValidator::validate(const QByteArray& hostKeyBlob) {
    const QString presented = fingerprint(hostKeyBlob);
    const QString endpoint = KnownHostsStoring::endpointKey(m_host, m_port);
    std::optional<QString> pinned;
    try {
        pinned = m_knownHosts->fingerprint(m_host, m_port);
        // Inside the try block, so a key that can't be stored is refused too, not accepted
        // unpinned.
        if (!pinned)
            m_knownHosts->trust(m_host, m_port, presented);
    } catch (const std::exception& error) {
        logStoreError(error);
        throw;
    }
    // Still empty after trust(), which marks this as the first connection.
    if (!pinned) {
        DiagnosticLog::shared().info(category, QStringLiteral("Pinned host key for %1 on first "
                                                              "connect (%2)")
                                                   .arg(endpoint, presented));
        return;
    }
    if (*pinned == presented)
        return;
    {
        // Recorded before the throw, under a lock because the reader may be on another thread. The
        // stored fingerprint stays as it was, so a further attempt with the new key is refused
        // again.
        const std::lock_guard guard(m_lock);
        m_recordedMismatch = Mismatch{*pinned, presented};
    }
    DiagnosticLog::shared().error(
        category, QStringLiteral("Host key for %1 CHANGED \u2014 refusing (trusted %2, server "
                                 "presented %3)")
                      .arg(endpoint, *pinned, presented));
    throw HostKeyChangedError(m_host, m_port, *pinned, presented);
}

std::optional<TrustOnFirstUseHostKeyValidator::Mismatch>
TrustOnFirstUseHostKeyValidator::recordedMismatch() const {
    const std::lock_guard guard(m_lock);
    return m_recordedMismatch;
}

QString TrustOnFirstUseHostKeyValidator::fingerprint(const QByteArray& keyBlob) {
    // The digest is 32 bytes, which gives 44 base64 characters with one "=" at the end; without it
    // the result is 7 + 43 = 50 characters.
    const QByteArray digest = QCryptographicHash::hash(keyBlob, QCryptographicHash::Sha256);
    return QStringLiteral("SHA256:") +
           QString::fromLatin1(digest.toBase64(QByteArray::OmitTrailingEquals));
}

void TrustOnFirstUseHostKeyValidator::logStoreError(const std::exception& error) const {
    DiagnosticLog::shared().error(
        category, QStringLiteral("Known-hosts store error for %1: %2; refusing")
                      .arg(KnownHostsStoring::endpointKey(m_host, m_port), textFormOf(error)));
}

} // namespace pelicarte
