#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/StorageNotices.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/persistence/AtomicJSONFile.h"
#include "PelicarteCore/persistence/FileError.h"
#include "PelicarteCore/persistence/FileSystem.h"
#include "PelicarteCore/persistence/KnownHostsStoring.h"
#include "PelicarteCore/persistence/ServerStoring.h"
#include "PelicarteCore/persistence/WorkspaceStoring.h"

#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pelicarte {

namespace {

const QString importedSource = QStringLiteral("imported");

Server exportImportedServer(const ExportableServer& record, const QDateTime& now) {
    Server server;
    server.id = record.id;
    server.lifetimeToken = QUuid::createUuid();
    server.displayName = record.name;
    server.hostname = record.hostname;
    server.port = record.port;
    server.username = record.username;
    server.authMethod = ServerAuthMethod::deviceKey(QString());
    server.createdAt = now;
    return server;
}

QByteArray exportReadWholeFile(const QString& path) {
    try {
        return filesystem::readAll(path, WorkspaceBackup::maxImportBytes);
    } catch (const FileError& error) {
        if (error.errorNumber() == EFBIG)
            throw WorkspaceImportError::fileReadFailed(
                QStringLiteral("it is larger than %1 MB, more than an export holds.")
                    .arg(WorkspaceBackup::maxImportBytes / (1024 * 1024)));
        if (error.operation() == QLatin1String(filesystem::openAsRegularFile))
            throw WorkspaceImportError::fileReadFailed(QStringLiteral("it is not a regular file."));
        throw WorkspaceImportError::fileReadFailed(
            QString::fromLocal8Bit(std::strerror(error.errorNumber())));
    }
}

// Replaces the first element with the record's id in place (counted as updated), appends a
// record whose id was not there before the import (added); a known id no longer found, or an
// element that refuses the update, counts as skipped.
template <typename T, typename Record, typename Update, typename Make>
void exportMergeById(QList<T>& list, const QList<Record>& records, int& added, int& updated,
                     int& skipped, Update update, Make make) {
    QSet<QUuid> before;
    for (const T& item : std::as_const(list))
        before.insert(item.id);
    for (const Record& record : records) {
        if (!before.contains(record.id)) {
            list.append(make(record));
            ++added;
            continue;
        }
        const auto found = std::find_if(list.begin(), list.end(),
                                        [&](const T& item) { return item.id == record.id; });
        if (found == list.end() || !update(*found, record)) {
            ++skipped;
            continue;
        }
        ++updated;
    }
}

// A server that logs in with a saved password keeps its endpoint: host keys are trusted on first
// use, so the password would go to whatever answers at a new one.
bool exportWouldMovePassword(const Server& server, const ExportableServer& record) {
    return server.authMethod.kind == ServerAuthMethod::Kind::password &&
           (server.hostname.compare(record.hostname, Qt::CaseInsensitive) != 0 ||
            server.port != record.port || server.username != record.username);
}

QString exportEndpointKey(const Server& server) {
    return server.hostname.toLower() + QLatin1Char('|') + QString::number(server.port) +
           QLatin1Char('|') + server.username.toLower();
}

} // namespace

WorkspaceExportBundle AppModel::buildExportBundle() const {
    WorkspaceExportBundle bundle;
    bundle.exportedAt = m_dependencies.clock();
    bundle.exportedFromHost = QSysInfo::machineHostName();
    bundle.workspaces = workspaceList().workspaces.get();
    for (const Server& server : sessionDirectory().servers.get()) {
        std::optional<QString> fingerprint;
        try {
            if (m_dependencies.knownHosts)
                fingerprint = m_dependencies.knownHosts->fingerprint(server.hostname,
                                                                     static_cast<int>(server.port));
        } catch (const std::exception&) {
            fingerprint.reset();
        }
        bundle.servers.append(ExportableServer::from(server, fingerprint));
    }
    return bundle;
}

void AppModel::writeExportBundle(const QString& path) const {
    AtomicJSONFile::writeBytes(WorkspaceBackup::encodeBundle(buildExportBundle()), path);
}

WorkspaceImportResult AppModel::importBundle(const QString& path, WorkspaceImportMode mode) {
    const WorkspaceExportBundle bundle = WorkspaceBackup::decodeBundle(exportReadWholeFile(path));
    const QDateTime now = m_dependencies.clock();
    const auto makeServer = [&](const ExportableServer& record) {
        return exportImportedServer(record, now);
    };
    WorkspaceImportResult result;
    QList<Server> servers;
    QList<Workspace> workspaces;
    if (mode == WorkspaceImportMode::overwrite) {
        for (const ExportableServer& record : bundle.servers)
            servers.append(makeServer(record));
        workspaces = bundle.workspaces;
        result.serversAdded = static_cast<int>(servers.size());
        result.workspacesAdded = static_cast<int>(workspaces.size());
    } else {
        servers = sessionDirectory().servers.get();
        exportMergeById(
            servers, bundle.servers, result.serversAdded, result.serversUpdated,
            result.serversSkipped,
            [](Server& server, const ExportableServer& record) {
                if (exportWouldMovePassword(server, record))
                    return false;
                server.displayName = record.name;
                server.hostname = record.hostname;
                server.port = record.port;
                server.username = record.username;
                return true;
            },
            makeServer);
        workspaces = workspaceList().workspaces.get();
        exportMergeById(
            workspaces, bundle.workspaces, result.workspacesAdded, result.workspacesUpdated,
            result.workspacesSkipped,
            [](Workspace& workspace, const Workspace& record) {
                workspace = record;
                return true;
            },
            [](const Workspace& record) { return record; });
    }

    QHash<QUuid, QString> endpoints;
    for (const Server& server : std::as_const(servers))
        endpoints.insert(server.id, exportEndpointKey(server));
    const Workspace::ServerKey serverKey = [endpoints](const QUuid& id) {
        return endpoints.value(id, json::uuidText(id));
    };
    for (Workspace& workspace : workspaces)
        workspace.items = Workspace::deduplicatedItems(workspace.items, serverKey);

    bool serversWritten = false;
    try {
        m_dependencies.serverStore->saveAll(servers);
        serversWritten = true;
        m_dependencies.workspaceStore->saveAll(workspaces);
    } catch (const std::exception& error) {
        // The server file must not hold servers the model does not show.
        if (serversWritten) {
            try {
                m_dependencies.serverStore->saveAll(sessionDirectory().servers.get());
            } catch (const std::exception&) {
            }
        }
        storageNotices().reportSaveFailure(importedSource,
                                           QStringLiteral("Couldn't save the imported data: ") +
                                               QString::fromUtf8(error.what()));
        throw;
    }

    storageNotices().noteSaveSucceeded(QStringLiteral("servers"));
    storageNotices().noteSaveSucceeded(QStringLiteral("workspaces"));
    storageNotices().noteSaveSucceeded(importedSource);
    const auto& notice = storageNotices().serverLoadNotice.get();
    if (notice && notice->kind() == ServerLoadNotice::Kind::couldNotRead && !servers.isEmpty())
        storageNotices().serverLoadNotice.set(std::nullopt);
    sessionDirectory().servers.set(servers);
    std::stable_sort(
        workspaces.begin(), workspaces.end(),
        [](const Workspace& a, const Workspace& b) { return a.sortIndex < b.sortIndex; });
    workspaceList().workspaces.set(workspaces);
    return result;
}

} // namespace pelicarte
