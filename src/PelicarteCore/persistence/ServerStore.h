#pragma once

#include "PelicarteCore/persistence/RollingJSONBackup.h"
#include "PelicarteCore/persistence/ServerStoring.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pelicarte {

// "servers.json": every load and save is one transaction under the advisory lock, so processes
// never interleave; each write is followed by a rolling backup. A load repairs what it can: it
// makes missing lifetime tokens permanent, drops unreadable entries and keeps the rest, and
// restores the newest readable backup when the file cannot be read at all.
class ServerStore : public ServerStoring {
public:
    using AtomicWrite = std::function<void(const QByteArray& bytes, const QString& path)>;

    // Throws FileError when the product folder cannot be made; runs without backups when their
    // folder cannot be made. Touches no store file.
    explicit ServerStore(const std::optional<QString>& fileURL = std::nullopt,
                         std::function<void()> lockContentionObserver = {},
                         AtomicWrite atomicWrite = &ServerStore::writeAtomically);

    const QString& fileURL() const { return m_fileURL; }

    QList<Server> loadAll() override;
    void saveAll(const QList<Server>& servers) override;
    ServerLoadResult loadWithRecovery() override;

    // At most one default: the one connected (or, never connected, created) last; ties keep the
    // first in list order. Never makes a server default.
    static QList<Server> applySingleDefaultRule(QList<Server> servers);
    static void writeAtomically(const QByteArray& bytes, const QString& path);

private:
    struct StrictReading {
        QList<Server> servers;
        bool needsRewrite = false;
    };
    struct ReadableEntries {
        QList<Server> servers;
        int discarded = 0;
    };

    template <typename Work> auto transaction(Work&& work);
    ServerLoadResult loadWithRecoveryInsideTransaction();
    ServerLoadResult restoreFromBackups();
    void saveAllInsideTransaction(const QList<Server>& servers);
    // Replaces the file with the servers and backs the bytes up; moves an unreadable file aside
    // first.
    void rewrite(const QList<Server>& servers, bool replacingUnreadableFile);
    void backupQuietly(const QByteArray& bytes);
    static StrictReading decodeServers(const QString& path);
    static std::optional<ReadableEntries> decodeReadableServers(const QString& path);
    static QByteArray encodeServers(const QList<Server>& servers);

    QString m_fileURL;
    std::mutex m_lock;
    std::unique_ptr<RollingJSONBackup> m_backup;
    AtomicWrite m_atomicWrite;
    std::function<void()> m_lockContentionObserver;
    bool m_failedToLoad = false;
};

} // namespace pelicarte
