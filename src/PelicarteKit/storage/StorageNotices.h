/*
 * Declares one object that is both where storage problems are reported and where they are read.
 * Stores and features report load notices, save failures and successes through narrow interfaces,
 * while readers get constant references to the published values. Some interfaces declare the same
 * method, such as noteSaveSucceeded or storageIsEphemeral, and a single override here answers for
 * them all. The last save error and its source belong together: they are set by the same report
 * and cleared by the same success.
 */
#pragma once

#include "PelicarteKit/account/SecretStoreWarnings.h"
#include "PelicarteKit/curation/ListSaving.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/servers/ServerListNotices.h"
#include "PelicarteKit/servers/ServerLoadNotice.h"
#include "PelicarteKit/storage/StorageNoticesAsking.h"
#include "PelicarteKit/storage/StorageNoticesReading.h"
#include "PelicarteKit/storage/WorkspaceListNotices.h"
#include "PelicarteKit/storage/WorkspaceLoadNotice.h"

#include <QObject>
#include <QString>

#include <optional>

namespace pelicarte {

// What went wrong reading or saving the stores and the secret store, for the banners, and which
// store's save the last error came from.
class StorageNotices : public QObject,
                       public ServerListNotices,
                       public WorkspaceListNotices,
                       public ListSaving,
                       public SecretStoreWarnings,
                       public StorageNoticesReading,
                       public StorageNoticesAsking {
    Q_OBJECT

public:
    // The published values are the model's children.
    struct Sources {
        // Handed to the four published values while the notices are being constructed, so it has
        // to be filled in before the constructor is called.
        QObject* model = nullptr;
        // Nothing of this run is written to disk.
        bool storageIsEphemeral = false;
    };

    explicit StorageNotices(Sources sources);

private:
    // First, since the published values are built on its model.
    const Sources m_sources;

public:
    const Published<std::optional<ServerLoadNotice>>& serverLoadNotice() const override {
        return m_serverLoadNotice;
    }
    const Published<std::optional<WorkspaceLoadNotice>>& workspaceLoadNotice() const override {
        return m_workspaceLoadNotice;
    }
    const Published<std::optional<QString>>& lastSaveError() const override {
        return m_lastSaveError;
    }
    const Published<std::optional<QString>>& secretStorePersistenceWarning() const override {
        return m_secretStorePersistenceWarning;
    }

    bool storageIsEphemeral() const override { return m_sources.storageIsEphemeral; }
    const std::optional<QString>& saveErrorSource() const override { return m_saveErrorSource; }
    void noteSaveSucceeded(const QString& source) override;
    void reportSaveFailure(const QString& source, const QString& message) override;
    void reportServerLoadNotice(const ServerLoadNotice& notice) override;
    void forgetUnreadableServerList() override;
    void reportWorkspaceLoadNotice(WorkspaceLoadNotice notice) override;
    void reportSecretStorePersistenceFailure(const QString& message) override;
    void saveList(const QString& source, const QString& prefix,
                  const std::shared_ptr<const ListWrite>& write) override;

private:
    // Each value starts empty, which stands for no problem of that kind reported so far.
    Published<std::optional<ServerLoadNotice>> m_serverLoadNotice{m_sources.model, {}};
    Published<std::optional<WorkspaceLoadNotice>> m_workspaceLoadNotice{m_sources.model, {}};
    Published<std::optional<QString>> m_lastSaveError{m_sources.model, {}};
    Published<std::optional<QString>> m_secretStorePersistenceWarning{m_sources.model, {}};
    // Empty unless m_lastSaveError holds a message. It is a plain member, so it sends no change
    // notice of its own.
    std::optional<QString> m_saveErrorSource;
};

} // namespace pelicarte
