#pragma once

#include "PelicarteCore/persistence/ListStoreFile.h"
#include "PelicarteCore/persistence/RollingJSONBackup.h"
#include "PelicarteCore/persistence/WorkspaceStoring.h"

#include <memory>
#include <mutex>
#include <optional>

namespace pelicarte {

// "workspaces.json" in the strict form, with a rolling backup after every save. A load that
// cannot read the file returns the newest readable backup without rewriting the file.
class WorkspaceStore : public WorkspaceStoring {
public:
    explicit WorkspaceStore(const std::optional<QString>& fileURL = std::nullopt);

    const QString& fileURL() const { return m_file.fileURL(); }

    QList<Workspace> loadAll() override;
    void saveAll(const QList<Workspace>& workspaces) override;
    WorkspaceLoadResult loadWithRecovery() override;

private:
    QList<Workspace> loadFile();

    std::mutex m_lock;
    ListStoreFile m_file;
    std::unique_ptr<RollingJSONBackup> m_backup;
};

} // namespace pelicarte
