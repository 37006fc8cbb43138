#include "PelicarteCore/persistence/WorkspaceStore.h"

#include "PelicarteCore/json/JsonWriter.h"
#include "PelicarteCore/persistence/AppPaths.h"
#include "PelicarteCore/persistence/AtomicJSONFile.h"
#include "PelicarteCore/persistence/FileSystem.h"

namespace pelicarte {

namespace {

constexpr int workspaceBackupsKept = 10;

QList<Workspace> decodeWorkspaces(const QByteArray& bytes) {
    return AtomicJSONFile::decodeArray<Workspace>(bytes, &Workspace::fromJson);
}

} // namespace

WorkspaceStore::WorkspaceStore(const std::optional<QString>& fileURL)
    : m_file(fileURL ? *fileURL : AppPaths::storeFile(QLatin1String(AppPaths::workspacesFileName)),
             ListStoreForm::strict) {
    try {
        m_backup = std::make_unique<RollingJSONBackup>(m_file.fileURL(), workspaceBackupsKept);
    } catch (const std::exception&) {
        // Without its folder the store still works, only without backups.
    }
}

QList<Workspace> WorkspaceStore::loadAll() {
    return loadWithRecovery().workspaces;
}

QList<Workspace> WorkspaceStore::loadFile() {
    QList<Workspace> workspaces;
    m_file.load([&](const QByteArray& bytes) { workspaces = decodeWorkspaces(bytes); });
    return workspaces;
}

WorkspaceLoadResult WorkspaceStore::loadWithRecovery() {
    const std::lock_guard guard(m_lock);
    try {
        return {loadFile(), false};
    } catch (const std::exception&) {
        // The file stays as it is (and is kept aside before the next save); try the backups.
    }
    QStringList backups;
    if (m_backup) {
        try {
            backups = m_backup->listBackups();
        } catch (const std::exception&) {
            // A failed listing counts as no backups.
        }
    }
    for (const QString& path : backups) {
        try {
            return {decodeWorkspaces(filesystem::readAll(path)), true};
        } catch (const std::exception&) {
            // Try the next older copy.
        }
    }
    return {loadFile(), false};
}

void WorkspaceStore::saveAll(const QList<Workspace>& workspaces) {
    const std::lock_guard guard(m_lock);
    JsonWriter writer(JsonWriter::Form::indented);
    writer.beginArray();
    for (const Workspace& workspace : workspaces)
        workspace.writeJson(writer);
    const QByteArray bytes = writer.endArray().bytes();
    m_file.saveBytes(bytes);
    if (!m_backup)
        return;
    try {
        m_backup->writeBackup(bytes);
    } catch (const std::exception&) {
        // A failed backup never fails a save.
    }
}

} // namespace pelicarte
