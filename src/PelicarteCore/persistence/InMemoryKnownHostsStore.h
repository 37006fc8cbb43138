#pragma once

#include "PelicarteCore/persistence/KnownHostsStoring.h"

#include <QHash>

#include <mutex>

namespace pelicarte {

// The known-hosts store of a run without files: pins live as long as the process.
class InMemoryKnownHostsStore final : public KnownHostsStoring {
public:
    std::optional<QString> fingerprint(const QString& host, int port) override;
    void trust(const QString& host, int port, const QString& fingerprint) override;
    void revoke(const QString& host, int port) override;

private:
    std::mutex m_lock;
    QHash<QString, QString> m_fingerprints;
};

} // namespace pelicarte
