#include "PelicarteCore/ssh/SharedSSHConnections.h"

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/ssh/SharedSSHConnectionLease.h"

#include <QTimer>

#include <atomic>
#include <deque>

#include <utility>
#include <vector>

namespace pelicarte {

struct SharedSSHConnections::Entry {
    explicit Entry(Server opened) : server(std::move(opened)) {}

    const Server server;
    // None while opening, and after a failed opening.
    std::shared_ptr<SSHConnection> connection;
    std::vector<std::shared_ptr<Waiter>> waiters;
    // Atomic for the leases that end after the pool has gone.
    std::atomic<int> leases = 0;
    // Handed out no more: closes with its last lease.
    bool retired = false;
    // Commands and uploads under way, and those waiting for one of them to end.
    int channels = 0;
    std::deque<std::shared_ptr<CrossThreadResult<void>>> channelWaiters;
    // Counts the leases and the starts of quiet spells, so that a spell a new lease broke closes
    // nothing.
    std::uint64_t quietGeneration = 0;
};

namespace {

// Another login to the same server name is another connection.
bool sameLogin(const Server& kept, const Server& wanted) {
    return kept.hostname == wanted.hostname && kept.port == wanted.port &&
           kept.username == wanted.username && kept.authMethod == wanted.authMethod;
}

} // namespace

SharedSSHConnections::SharedSSHConnections(Source source, std::chrono::milliseconds quietSpell)
    : m_source(std::move(source)), m_quietSpell(quietSpell), m_timers(std::make_unique<QObject>()) {
}

SharedSSHConnections::~SharedSSHConnections() {
    forgetAll();
}

QCoro::Task<std::shared_ptr<SSHConnection>> SharedSSHConnections::connect(Server server) {
    auto waiter = std::make_shared<Waiter>();
    std::shared_ptr<Entry> opening;
    std::shared_ptr<SSHConnection> leased;
    {
        const std::lock_guard guard(m_lock);
        if (const std::shared_ptr<Entry> kept = usableEntry(server)) {
            if (kept->connection)
                leased = leaseLocked(kept);
            else
                kept->waiters.push_back(waiter);
        } else {
            opening = std::make_shared<Entry>(server);
            opening->waiters.push_back(waiter);
            m_entries[server.id] = opening;
        }
    }
    if (leased)
        co_return leased;
    if (opening)
        open(weak_from_this(), opening, m_source()); // runs on detached
    co_return co_await waiter->value();
}

QCoro::Task<void>
SharedSSHConnections::open(std::weak_ptr<SharedSSHConnections> pool, std::shared_ptr<Entry> entry,
                           std::shared_ptr<SSHConnectionFactoryProviding> factory) {
    std::shared_ptr<SSHConnection> connection;
    std::exception_ptr failure;
    try {
        auto connecting = factory->connect(entry->server);
        connection = co_await std::move(connecting);
    } catch (...) {
        failure = std::current_exception();
    }
    const auto self = pool.lock();
    if (!self && !failure) {
        closeInBackground(std::move(connection));
        failure = std::make_exception_ptr(CancellationError());
    }
    std::vector<std::pair<std::shared_ptr<Waiter>, std::shared_ptr<SSHConnection>>> deliveries;
    std::shared_ptr<SSHConnection> unused;
    if (self) {
        const std::lock_guard guard(self->m_lock);
        entry->connection = std::move(connection);
        for (auto& waiter : std::exchange(entry->waiters, {}))
            deliveries.emplace_back(std::move(waiter),
                                    failure ? nullptr : self->leaseLocked(entry));
        if (failure)
            unused = self->retireLocked(entry);
    } else {
        for (auto& waiter : std::exchange(entry->waiters, {}))
            deliveries.emplace_back(std::move(waiter), nullptr);
    }
    for (auto& [waiter, lease] : deliveries) {
        if (failure)
            waiter->deliverError(failure);
        else
            waiter->deliverValue(std::move(lease));
    }
}

std::shared_ptr<SSHConnection>
SharedSSHConnections::leaseLocked(const std::shared_ptr<Entry>& entry) {
    ++entry->leases;
    ++entry->quietGeneration;
    return std::make_shared<SharedSSHConnectionLease>(weak_from_this(), entry, entry->connection);
}

std::shared_ptr<SharedSSHConnections::Entry>
SharedSSHConnections::usableEntry(const Server& server) {
    const auto found = m_entries.find(server.id);
    if (found == m_entries.end())
        return nullptr;
    const std::shared_ptr<Entry> entry = found->second;
    if (sameLogin(entry->server, server) &&
        (!entry->connection || entry->connection->canCarryWork()))
        return entry;
    closeInBackground(retireLocked(entry));
    return nullptr;
}

std::shared_ptr<SSHConnection> SharedSSHConnections::retireLocked(std::shared_ptr<Entry> entry) {
    if (!entry->retired) {
        entry->retired = true;
        const auto found = m_entries.find(entry->server.id);
        if (found != m_entries.end() && found->second == entry)
            m_entries.erase(found);
    }
    return entry->leases == 0 ? std::exchange(entry->connection, nullptr) : nullptr;
}

void SharedSSHConnections::release(const std::shared_ptr<Entry>& entry) {
    std::uint64_t quietGeneration = 0;
    {
        const std::lock_guard guard(m_lock);
        if (entry->leases.fetch_sub(1) > 1)
            return;
        if (entry->retired || m_quietSpell.count() == 0) {
            closeInBackground(retireLocked(entry));
            return;
        }
        quietGeneration = ++entry->quietGeneration;
    }
    QObject* const timers = m_timers.get();
    QMetaObject::invokeMethod(
        timers,
        [pool = weak_from_this(), entry, quietGeneration, timers, spell = m_quietSpell] {
            QTimer::singleShot(spell, timers, [pool, entry, quietGeneration] {
                if (const auto self = pool.lock())
                    self->closeIfStillQuiet(entry, quietGeneration);
            });
        },
        Qt::QueuedConnection);
}

void SharedSSHConnections::releaseAfterPool(const std::shared_ptr<Entry>& entry) {
    if (entry->leases.fetch_sub(1) == 1)
        closeInBackground(std::exchange(entry->connection, nullptr));
}

void SharedSSHConnections::retire(const std::shared_ptr<Entry>& entry) {
    const std::lock_guard guard(m_lock);
    closeInBackground(retireLocked(entry));
}

void SharedSSHConnections::closeIfStillQuiet(const std::shared_ptr<Entry>& entry,
                                             std::uint64_t quietGeneration) {
    const std::lock_guard guard(m_lock);
    if (entry->quietGeneration == quietGeneration)
        closeInBackground(retireLocked(entry));
}

QCoro::Task<void> SharedSSHConnections::acquireChannel(std::shared_ptr<Entry> entry) {
    auto turn = std::make_shared<CrossThreadResult<void>>();
    {
        const std::lock_guard guard(m_lock);
        if (entry->channels < maxChannels) {
            ++entry->channels;
            co_return;
        }
        entry->channelWaiters.push_back(turn);
    }
    co_await turn->value();
}

// A channel that ends passes to the first waiter.
void SharedSSHConnections::releaseChannel(const std::shared_ptr<Entry>& entry) {
    std::shared_ptr<CrossThreadResult<void>> next;
    {
        const std::lock_guard guard(m_lock);
        if (entry->channelWaiters.empty()) {
            --entry->channels;
            return;
        }
        next = std::move(entry->channelWaiters.front());
        entry->channelWaiters.pop_front();
    }
    next->deliverValue();
}

void SharedSSHConnections::forget(const QUuid& serverId) {
    const std::lock_guard guard(m_lock);
    const auto found = m_entries.find(serverId);
    if (found != m_entries.end())
        closeInBackground(retireLocked(found->second));
}

void SharedSSHConnections::forgetAll() {
    const std::lock_guard guard(m_lock);
    while (!m_entries.empty())
        closeInBackground(retireLocked(m_entries.begin()->second));
}

// The close only posts its work, so it may start under the lock.
void SharedSSHConnections::closeInBackground(std::shared_ptr<SSHConnection> connection) {
    if (connection)
        TaskHandle::start(
            [closing = std::move(connection)](CancellationToken) -> QCoro::Task<void> {
                co_await closing->close();
            });
}

} // namespace pelicarte
