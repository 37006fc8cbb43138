#pragma once

#include "PelicarteCore/persistence/ServerLoadResult.h"

namespace pelicarte {

class ServerStoring {
public:
    virtual ~ServerStoring() = default;
    virtual QList<Server> loadAll() = 0;
    virtual void saveAll(const QList<Server>& servers) = 0;
    // By default the plain load, with nothing recovered.
    virtual ServerLoadResult loadWithRecovery() { return {loadAll(), false, 0}; }
};

} // namespace pelicarte
