/*
 * Holds the latest storage problem of each kind, and pairs the save error with the source that
 * reported it, so that only a later success of that source clears it. saveList runs a write and
 * turns its outcome into one of those two reports.
 */
#include "PelicarteKit/storage/StorageNotices.h"

#include <exception>

namespace pelicarte {

StorageNotices::StorageNotices(Sources sources) : m_sources(std::move(sources)) {}

void StorageNotices::noteSaveSucceeded(const QString& source) {
    // An error from one store survives another store's success. With no error recorded the source
    // is empty and differs from every name, so this returns too.
    if (m_saveErrorSource != source)
        return;
    m_lastSaveError.set(std::nullopt);
    m_saveErrorSource.reset();
}

void StorageNotices::reportSaveFailure(const QString& source, const QString& message) {
    m_lastSaveError.set(message);
    m_saveErrorSource = source;
}

void StorageNotices::reportServerLoadNotice(const ServerLoadNotice& notice) {
    m_serverLoadNotice.set(notice);
}

void StorageNotices::reportSecretStorePersistenceFailure(const QString& message) {
    m_secretStorePersistenceWarning.set(message);
}

void StorageNotices::forgetUnreadableServerList() {
    const auto& notice = m_serverLoadNotice.get();
    if (notice && notice->kind() == ServerLoadNotice::Kind::couldNotRead)
        m_serverLoadNotice.set(std::nullopt);
}

void StorageNotices::reportWorkspaceLoadNotice(WorkspaceLoadNotice notice) {
    m_workspaceLoadNotice.set(notice);
}

void StorageNotices::saveList(const QString& source, const QString& prefix,
                              const std::shared_ptr<const ListWrite>& write) {
    // Without a write there is no outcome, so an earlier error stays.
    if (!write)
        return;
    try {
        write->write();
    } catch (const std::exception& error) {
        reportSaveFailure(source, prefix + QString::fromUtf8(error.what()) + QLatin1Char('.'));
        return;
    }
    noteSaveSucceeded(source);
}

} // namespace pelicarte
