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
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace pelicarte {

class SharedSSHConnectionLease;

// As few connections per server as its channels need, shared by every operation and terminal:
// opened at the first need, kept while in use and for a quiet spell after, and replaced once
// failed (a failed connection is never handed out again). Each operation gets a lease, whose
// close ends the lease only; its commands, uploads and terminals each take a channel of one of
// the server's connections, and a terminal keeps its channel until it closes.
class SharedSSHConnections : public SSHConnectionFactoryProviding,
                             public std::enable_shared_from_this<SharedSSHConnections> {
public:
    // Where the connections come from: read at every opening, so that it sees the stores then.
    using Source = std::function<std::shared_ptr<SSHConnectionFactoryProviding>()>;

    static constexpr std::chrono::milliseconds standardQuietSpell{std::chrono::minutes(2)};
    // The channels open at once on one connection at first. Servers refuse channels past a cap of
    // their own (OpenSSH's MaxSessions, ten by default): a connection refused one carries no more
    // than it held then, and one refused a channel while it held none, after it had carried some,
    // is retired. Commands past a connection's cap wait for one of the commands running to end; a
    // terminal, which keeps its channel, and a command that would wait on terminals alone open
    // another connection to the server instead, up to maxConnectionsPerServer, and past that
    // wait for any channel of the server to end.
    static constexpr int maxChannels = 8;
    static constexpr int maxConnectionsPerServer = 4;

    // The quiet spell runs on the thread that builds this object, which needs an event loop; a
    // zero spell closes a connection with its last lease and channel.
    explicit SharedSSHConnections(Source source,
                                  std::chrono::milliseconds quietSpell = standardQuietSpell);
    ~SharedSSHConnections() override;
    SharedSSHConnections(const SharedSSHConnections&) = delete;
    SharedSSHConnections& operator=(const SharedSSHConnections&) = delete;

    // A lease on one of the server's connections; concurrent first needs wait for the one
    // opening, and share its failure.
    QCoro::Task<std::shared_ptr<SSHConnection>> connect(Server server) override;

    // The server's connections are handed out no more; each closes once nothing holds it.
    void forget(const QUuid& serverId);
    // The same for every server.
    void forgetAll();

private:
    friend class SharedSSHConnectionLease;
    struct Entry;
    enum class Use { command, terminal };
    // A channel taken on a connection; opened is set while that connection is still opening.
    struct Claim {
        std::shared_ptr<Entry> entry;
        std::shared_ptr<CrossThreadResult<void>> opened;
    };
    struct ChannelWaiter {
        std::shared_ptr<Entry> own;
        Use use;
        std::shared_ptr<CrossThreadResult<Claim>> turn;
    };
    // One server's connections, and the commands waiting for a channel on them.
    struct Line {
        std::vector<std::shared_ptr<Entry>> entries;
        std::deque<ChannelWaiter> waiters;
    };
    // What a change under the lock leaves to do once it is released.
    struct Effects {
        std::vector<std::pair<std::shared_ptr<CrossThreadResult<Claim>>, Claim>> turns;
        std::vector<std::shared_ptr<Entry>> openings;
        std::vector<std::shared_ptr<SSHConnection>> closes;
    };

    static QCoro::Task<void> open(std::weak_ptr<SharedSSHConnections> pool,
                                  std::shared_ptr<Entry> entry,
                                  std::shared_ptr<SSHConnectionFactoryProviding> factory);
    void apply(Effects& effects);

    // Under the lock. Retires the server's connections that can no longer serve this login.
    void pruneLocked(Line& line, const Server& server, Effects& effects);
    std::shared_ptr<Entry> newEntryLocked(Line& line, const Server& server, Effects& effects);
    // A channel for the work of a lease on own, on own's connection or another of its server's,
    // or on a new one; false when the work is to wait for a command to end.
    bool placeLocked(Line& line, const std::shared_ptr<Entry>& own, Use use, Claim& claim,
                     Effects& effects);
    void serveWaitersLocked(Line& line, Effects& effects);
    void retireLocked(const std::shared_ptr<Entry>& entry, Effects& effects);
    // Closes an entry that holds nothing and is retired, or starts its quiet spell.
    void settleLocked(const std::shared_ptr<Entry>& entry, Effects& effects);

    // From the leases, also after the pool has gone.
    static void releaseLease(const std::weak_ptr<SharedSSHConnections>& pool,
                             const std::shared_ptr<Entry>& entry);
    QCoro::Task<std::shared_ptr<Entry>> acquireChannel(std::shared_ptr<Entry> own, Use use);
    static void releaseChannel(const std::weak_ptr<SharedSSHConnections>& pool,
                               const std::shared_ptr<Entry>& entry, Use use);
    // The work on the entry's channel was done or failed there: the connection carries channels.
    static void noteCarried(Entry& entry);
    // What the work whose channel the server refused does next: placed again, after a pause when
    // a channel of the connection has just ended (the server may not have let go of it yet), or
    // fail, when a new connection's very first channel was refused.
    enum class AfterRefusal { placeAgain, placeAgainSoon, fail };
    static constexpr std::chrono::milliseconds refusalPause{100};
    // The server refused the entry's connection the channel it holds (still held); firstRefusal
    // when it is the work's first.
    AfterRefusal refused(const std::shared_ptr<Entry>& entry, bool firstRefusal);
    // The entry's connection, while a lease or a channel holds it.
    static std::shared_ptr<SSHConnection> connectionOf(const Entry& entry);
    void retire(const std::shared_ptr<Entry>& entry);
    void closeIfStillQuiet(const std::shared_ptr<Entry>& entry, std::uint64_t quietGeneration);
    static void closeInBackground(std::shared_ptr<SSHConnection> connection);
    // What a release leaves: applied by the pool, or only its closes once the pool is gone.
    static void applyReleased(SharedSSHConnections* pool, Effects& effects);

    const Source m_source;
    const std::chrono::milliseconds m_quietSpell;
    // Where the quiet spells are timed.
    const std::unique_ptr<QObject> m_timers;
    // Shared with the entries, which their leases and channels release after the pool has gone.
    const std::shared_ptr<std::mutex> m_lock;
    std::map<QUuid, Line> m_lines;
};

} // namespace pelicarte
