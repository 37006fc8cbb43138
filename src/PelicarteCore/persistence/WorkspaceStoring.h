#pragma once

#include "PelicarteCore/persistence/WorkspaceLoadResult.h"

namespace pelicarte {

class WorkspaceStoring {
public:
    virtual ~WorkspaceStoring() = default;
    virtual QList<Workspace> loadAll() = 0;
    virtual void saveAll(const QList<Workspace>& workspaces) = 0;
    // By default the plain load, with nothing recovered.
    virtual WorkspaceLoadResult loadWithRecovery() { return {loadAll(), false}; }
};

} // namespace pelicarte
