#pragma once

#include "PelicarteCore/persistence/SecretStoring.h"

namespace pelicarte {

// Secrets in the freedesktop Secret Service, as items with the attributes service and account.
// Calls block on the session bus, and on a locked keyring until its unlock prompt is answered:
// callers on the GUI thread run them on a worker thread. Calls that meet the locked keyring while
// its prompt is open share that one prompt, and a dismissed prompt throws
// SecretStoreError::locked(). There is no fallback: when no Secret Service answers, every call
// throws SecretStoreError.
class SecretStore final : public SecretStoring {
public:
    explicit SecretStore(QString service = QStringLiteral("com.pelicarte.keychain"));

    void save(const QByteArray& data, const QString& account) override;
    std::optional<QByteArray> load(const QString& account) override;
    void remove(const QString& account) override;

    const QString& service() const { return m_service; }

private:
    QString m_service;
};

} // namespace pelicarte
