#pragma once

#include "PelicarteCore/persistence/ServerStoring.h"

#include <mutex>

namespace pelicarte {

// Follows the file store's single-default rule on save; never fails.
class InMemoryServerStore : public ServerStoring {
public:
    explicit InMemoryServerStore(QList<Server> initial = {});

    QList<Server> loadAll() override;
    void saveAll(const QList<Server>& servers) override;
    ServerLoadResult loadWithRecovery() override;

private:
    std::mutex m_lock;
    QList<Server> m_servers;
};

} // namespace pelicarte
