#pragma once

#include "PelicarteCore/persistence/SecretStoring.h"

#include <QHash>

#include <mutex>

namespace pelicarte {

// Secrets kept in memory for the life of the process; never throws.
class InMemorySecretStore final : public SecretStoring {
public:
    void save(const QByteArray& data, const QString& account) override;
    std::optional<QByteArray> load(const QString& account) override;
    void remove(const QString& account) override;

private:
    std::mutex m_lock;
    QHash<QString, QByteArray> m_items;
};

} // namespace pelicarte
