/*
 * Adapts the generic in-memory list to the workspace interface by forwarding both calls to it.
 */
#pragma once

#include "PelicarteCore/persistence/InMemoryListStore.h"
#include "PelicarteCore/persistence/WorkspaceStoring.h"

namespace pelicarte {

// Keeps exactly the list last saved; never fails.
class InMemoryWorkspaceStore : public WorkspaceStoring {
public:
    explicit InMemoryWorkspaceStore(QList<Workspace> initial = {}) : m_list(std::move(initial)) {}

    QList<Workspace> loadAll() override { return m_list.loadAll(); }
    void saveAll(const QList<Workspace>& workspaces) override { m_list.saveAll(workspaces); }

private:
    // Does its own locking, so this class needs no mutex.
    InMemoryListStore<Workspace> m_list;
};

} // namespace pelicarte
