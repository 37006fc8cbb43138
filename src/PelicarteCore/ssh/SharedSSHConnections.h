#pragma once

#include "PelicarteCore/concurrency/CrossThreadResult.h"
#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/ssh/SSHConnectionFactory.h"

#include <QObject>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace pelicarte {

class SharedSSHConnectionLease;

// One connection per server, shared by every operation: opened at its first need, kept while in
// use and for a quiet spell after, and replaced once it failed (a failed connection is never
// handed out again). Each operation gets a lease, whose close ends the lease only; the operations
// of one connection run on their own channels.
class SharedSSHConnections : public SSHConnectionFactoryProviding,
                             public std::enable_shared_from_this<SharedSSHConnections> {
public:
    // Where the connections come from: read at every opening, so that it sees the stores then.
    using Source = std::function<std::shared_ptr<SSHConnectionFactoryProviding>()>;

    static constexpr std::chrono::milliseconds standardQuietSpell{std::chrono::minutes(2)};
    // The commands and uploads that run at once on one connection; more wait their turn. Servers
    // refuse channels past a cap (OpenSSH's MaxSessions, ten by default).
    static constexpr int maxChannels = 8;

    // The quiet spell runs on the thread that builds this object, which needs an event loop; a
    // zero spell closes a connection with its last lease.
    explicit SharedSSHConnections(Source source,
                                  std::chrono::milliseconds quietSpell = standardQuietSpell);
    ~SharedSSHConnections() override;
    SharedSSHConnections(const SharedSSHConnections&) = delete;
    SharedSSHConnections& operator=(const SharedSSHConnections&) = delete;

    // A lease on the server's connection; concurrent first needs wait for the one opening, and
    // share its failure.
    QCoro::Task<std::shared_ptr<SSHConnection>> connect(Server server) override;

    // The server's connection is handed out no more; it closes once its last lease ends.
    void forget(const QUuid& serverId);
    // The same for every server.
    void forgetAll();

private:
    friend class SharedSSHConnectionLease;
    struct Entry;
    using Waiter = CrossThreadResult<std::shared_ptr<SSHConnection>>;

    static QCoro::Task<void> open(std::weak_ptr<SharedSSHConnections> pool,
                                  std::shared_ptr<Entry> entry,
                                  std::shared_ptr<SSHConnectionFactoryProviding> factory);
    // Under m_lock.
    std::shared_ptr<SSHConnection> leaseLocked(const std::shared_ptr<Entry>& entry);
    // Under m_lock: the server's entry, when it may still be handed out for this server.
    std::shared_ptr<Entry> usableEntry(const Server& server);
    // Under m_lock: the connection to close now, if any. It holds its own reference to the entry,
    // since the map's may be the one it erases.
    std::shared_ptr<SSHConnection> retireLocked(std::shared_ptr<Entry> entry);
    // From the leases.
    void release(const std::shared_ptr<Entry>& entry);
    // Every connection was retired with the pool: the last lease closes it.
    static void releaseAfterPool(const std::shared_ptr<Entry>& entry);
    void retire(const std::shared_ptr<Entry>& entry);
    void closeIfStillQuiet(const std::shared_ptr<Entry>& entry, std::uint64_t quietGeneration);
    // A channel of the entry's connection for one command or upload, once one is free.
    QCoro::Task<void> acquireChannel(std::shared_ptr<Entry> entry);
    void releaseChannel(const std::shared_ptr<Entry>& entry);
    static void closeInBackground(std::shared_ptr<SSHConnection> connection);

    const Source m_source;
    const std::chrono::milliseconds m_quietSpell;
    // Where the quiet spells are timed.
    const std::unique_ptr<QObject> m_timers;
    mutable std::mutex m_lock;
    std::map<QUuid, std::shared_ptr<Entry>> m_entries;
};

} // namespace pelicarte
