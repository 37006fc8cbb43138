/*
 * Loads and saves the server list as a JSON array, repairing a damaged file as it loads. A load
 * tries a strict reading first, then one that skips bad entries, then the backups newest first,
 * and raises the file's own error when all of these fail. Repairs and saves meet in rewrite, which
 * encodes the list, replaces the file and then makes the backup. A failed load leaves a flag
 * behind, so that the next save moves the unreadable file aside instead of overwriting it.
 */
#include "PelicarteCore/persistence/ServerStore.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/persistence/AdvisoryFileTransactionLock.h"
#include "PelicarteCore/persistence/AppPaths.h"
#include "PelicarteCore/persistence/AtomicJSONFile.h"
#include "PelicarteCore/persistence/FileSystem.h"

namespace pelicarte {

namespace {

constexpr int serverBackupsKept = 10;

QDateTime timeKey(const Server& server) {
    return server.lastConnectedAt.value_or(server.createdAt);
}

// The reading's result, or nothing when it raised: recovery drops those errors and moves on.
template <typename Read> auto attempt(Read read) -> std::optional<decltype(read())> {
    try {
        return read();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

ServerStore::ServerStore(const std::optional<QString>& fileURL,
                         std::function<void()> lockContentionObserver, AtomicWrite atomicWrite)
    : m_fileURL(AdvisoryFileTransactionLock::canonicalFileURL(
          fileURL ? *fileURL : AppPaths::storeFile(QLatin1String(AppPaths::serversFileName)))),
      m_atomicWrite(std::move(atomicWrite)),
      m_lockContentionObserver(std::move(lockContentionObserver)) {
    try {
        m_backup = std::make_unique<RollingJSONBackup>(m_fileURL, serverBackupsKept);
    } catch (const std::exception&) {
        // Without its folder the store still works, only without backups.
    }
}

// The mutex is taken before the file lock and is not recursive, so work must call the
// InsideTransaction methods and never loadAll, loadWithRecovery or saveAll, which would lock it
// again.
template <typename Work> auto ServerStore::transaction(Work&& work) {
    const std::lock_guard guard(m_lock);
    return AtomicJSONFile::transaction(m_fileURL, AtomicJSONFile::leftoversOf(m_fileURL),
                                       m_lockContentionObserver, std::forward<Work>(work));
}

QList<Server> ServerStore::loadAll() {
    return loadWithRecovery().servers;
}

ServerLoadResult ServerStore::loadWithRecovery() {
    return transaction([this] { return loadWithRecoveryInsideTransaction(); });
}

void ServerStore::saveAll(const QList<Server>& servers) {
    transaction([&] { saveAllInsideTransaction(servers); });
}

ServerLoadResult ServerStore::loadWithRecoveryInsideTransaction() {
    if (!filesystem::exists(m_fileURL))
        return {};
    if (const auto reading = attempt([this] { return decodeServers(m_fileURL); })) {
        m_failedToLoad = false;
        // An entry without a token must be written back now, or the next load would again find
        // none stored.
        if (reading->needsRewrite)
            rewrite(reading->servers, false);
        return {reading->servers, false, 0};
    }
    const auto readable = attempt([this] { return decodeReadableServers(m_fileURL); });
    // The outer optional is empty when the reading raised, the inner one when skipping entries
    // does not help.
    if (readable && *readable) {
        rewrite((*readable)->servers, true);
        return {(*readable)->servers, false, (*readable)->discarded};
    }
    return restoreFromBackups();
}

ServerLoadResult ServerStore::restoreFromBackups() {
    QStringList backups;
    if (m_backup)
        backups = attempt([this] { return m_backup->listBackups(); }).value_or(QStringList());
    for (const QString& path : backups) {
        if (const auto reading = attempt([&] { return decodeServers(path); })) {
            rewrite(reading->servers, true);
            return {reading->servers, true, 0};
        }
    }
    // Set before the last reading, which runs outside attempt so that its error reaches the
    // caller. When it throws, the flag stays true for the next save.
    m_failedToLoad = true;
    const QList<Server> servers = decodeServers(m_fileURL).servers;
    m_failedToLoad = false;
    return {servers, false, 0};
}

void ServerStore::saveAllInsideTransaction(const QList<Server>& servers) {
    rewrite(applySingleDefaultRule(servers), m_failedToLoad);
}

// Encoding comes first, so an error there leaves the file untouched. The backup comes last, so it
// holds only bytes whose write did not throw.
void ServerStore::rewrite(const QList<Server>& servers, bool replacingUnreadableFile) {
    const QByteArray bytes = encodeServers(servers);
    if (replacingUnreadableFile)
        AtomicJSONFile::setAsideBeforeOverwrite(m_fileURL);
    // Cleared only after the move: if that throws, the flag survives and a later save tries the
    // move again.
    m_failedToLoad = false;
    m_atomicWrite(bytes, m_fileURL);
    backupQuietly(bytes);
}

void ServerStore::backupQuietly(const QByteArray& bytes) {
    if (!m_backup)
        return;
    try {
        m_backup->writeBackup(bytes);
    } catch (const std::exception&) {
        // A failed backup never fails a load or a save.
    }
}

ServerStore::StrictReading ServerStore::decodeServers(const QString& path) {
    const QJsonArray entries = json::array(json::parse(filesystem::readAll(path)), u"servers");
    StrictReading reading{json::list<Server>(entries, &Server::fromJson), false};
    for (const QJsonValue& entry : entries) {
        if (!json::optionalUuid(entry.toObject(), u"lifetimeToken"))
            reading.needsRewrite = true;
    }
    return reading;
}

std::optional<ServerStore::ReadableEntries>
ServerStore::decodeReadableServers(const QString& path) {
    const QJsonValue document = json::parse(filesystem::readAll(path));
    if (!document.isArray() || document.toArray().isEmpty())
        return std::nullopt;
    ReadableEntries readable;
    for (const QJsonValue& entry : document.toArray()) {
        try {
            readable.servers.append(Server::fromJson(json::object(entry, u"server")));
        } catch (const json::DecodeError&) {
            ++readable.discarded;
        }
    }
    // With five entries of which one is bad, four are kept and discarded is 1. With none readable,
    // or none bad, this gives nothing and the load turns to the backups.
    if (readable.servers.isEmpty() || readable.discarded == 0)
        return std::nullopt;
    readable.servers = applySingleDefaultRule(readable.servers);
    return readable;
}

QByteArray ServerStore::encodeServers(const QList<Server>& servers) {
    return json::prettyBytes(json::arrayOf(servers, [](const Server& s) { return s.toJson(); }));
}

// If A was last connected on 1 May and B, never connected, was created on 3 May, and both are
// defaults, B stays the default and A loses the mark. Lists with no default or one come back
// unchanged.
QList<Server> ServerStore::applySingleDefaultRule(QList<Server> servers) {
    const Server* candidate = nullptr;
    int defaults = 0;
    for (const Server& server : servers) {
        if (!server.isDefault)
            continue;
        ++defaults;
        if (!candidate || timeKey(*candidate) < timeKey(server))
            candidate = &server;
    }
    if (defaults < 2)
        return servers;
    const QUuid winner = candidate->id;
    for (Server& server : servers) {
        if (server.isDefault && server.id != winner)
            server.isDefault = false;
    }
    return servers;
}

// Used unless the constructor is given another writer; load repairs and saves both go through
// whichever was chosen.
void ServerStore::writeAtomically(const QByteArray& bytes, const QString& path) {
    AtomicJSONFile::writeBytes(bytes, path, AtomicJSONFile::TemporaryName::jsonReplacement,
                               AtomicJSONFile::OnFailedReplace::removeTemporary);
}

} // namespace pelicarte
