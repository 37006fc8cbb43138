/*
 * Keeps a line of connections per server and decides which of them carries a lease or channel,
 * when another is opened and when one closes. One mutex guards the lines and the changing state of
 * the entries; methods ending in Locked expect it held and collect turns, openings and closes in
 * Effects, which apply carries out once it is free. connect hands out leases, acquireChannel
 * counts a channel or queues for one, and releaseChannel serves the queue before the entry
 * settles. Entries can outlive the pool, and the last release then closes the connection itself.
 */
#include "PelicarteCore/ssh/SharedSSHConnections.h"

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/ssh/SharedSSHConnectionLease.h"

#include <QTimer>

#include <algorithm>
#include <set>
#include <utility>

namespace pelicarte {

// One connection with the counts of what holds it. It goes from opening through use and quiet
// spells to retired and closed, and a retired entry does not come back into use. Server and lane
// are constant and may be read without the lock; the counts and flags need it.
struct SharedSSHConnections::Entry {
    Entry(Server opened, int openedLane, std::shared_ptr<std::mutex> poolLock)
        : server(std::move(opened)), lane(openedLane), lock(std::move(poolLock)) {}

    const Server server;
    // Which of the server's links this is, for connections that pick their link themselves.
    const int lane;
    // The pool's own mutex, owned jointly so that a release can still lock it after the pool was
    // destroyed.
    const std::shared_ptr<std::mutex> lock;
    // None while opening, after a failed opening and once closed.
    std::shared_ptr<SSHConnection> connection;
    // True from the start, so that work can be placed and counted on an entry before its
    // connection exists.
    bool opening = true;
    std::vector<std::shared_ptr<CrossThreadResult<void>>> openWaiters;
    // Leases, and those waiting for the opening.
    int leases = 0;
    // Commands, uploads and terminals under way or waiting for the opening; terminals among them.
    int channels = 0;
    int terminals = 0;
    // The most channels it is given at once: lowered to what it held when the server refused one.
    int cap = maxChannels;
    // Whether work on it has ended otherwise than by a refused channel, and when a channel of it
    // last ended.
    bool carried = false;
    std::chrono::steady_clock::time_point lastGiven;
    // Handed out no more: closes once nothing holds it.
    bool retired = false;
    // Counts the holds taken and the starts of quiet spells, so that a spell a new hold broke
    // closes nothing.
    std::uint64_t quietGeneration = 0;

    bool holdsNothing() const { return leases == 0 && channels == 0; }
    bool mayTakeWork() const {
        return !retired && (opening || (connection && connection->canCarryWork()));
    }
    void take(Use use) {
        ++channels;
        if (use == Use::terminal)
            ++terminals;
        ++quietGeneration;
    }
    void give(Use use) {
        lastGiven = std::chrono::steady_clock::now();
        --channels;
        if (use == Use::terminal)
            --terminals;
    }
    // Call under the lock: the caller is then either listed before open() empties the list, or
    // gets null because the opening is over.
    std::shared_ptr<CrossThreadResult<void>> openWaiter() {
        if (!opening)
            return nullptr;
        openWaiters.push_back(std::make_shared<CrossThreadResult<void>>());
        return openWaiters.back();
    }
};

namespace {

// Another login to the same server name is another connection.
bool sameLogin(const Server& kept, const Server& wanted) {
    return kept.hostname == wanted.hostname && kept.port == wanted.port &&
           kept.username == wanted.username && kept.authMethod == wanted.authMethod;
}

} // namespace

// The timers' object belongs to the thread that builds the pool, so quiet spells end only if that
// thread runs an event loop.
SharedSSHConnections::SharedSSHConnections(Source source, std::chrono::milliseconds quietSpell)
    : m_source(std::move(source)), m_quietSpell(quietSpell), m_timers(std::make_unique<QObject>()),
      m_lock(std::make_shared<std::mutex>()) {}

// Closes the idle connections; those in use are left to their last release, which finds no pool.
SharedSSHConnections::~SharedSSHConnections() {
    forgetAll();
}

QCoro::Task<std::shared_ptr<SSHConnection>> SharedSSHConnections::connect(Server server) {
    Effects effects;
    std::shared_ptr<Entry> entry;
    std::shared_ptr<CrossThreadResult<void>> opened;
    {
        const std::lock_guard guard(*m_lock);
        Line& line = m_lines[server.id];
        pruneLocked(line, server, effects);
        // Equal counts go to the earlier entry: of 3, 1 and 1 channels, the second is chosen.
        const auto roomiest = std::min_element(
            line.entries.begin(), line.entries.end(),
            [](const auto& one, const auto& other) { return one->channels < other->channels; });
        entry = roomiest != line.entries.end() ? *roomiest : newEntryLocked(line, server, effects);
        // Counted before the wait, so that the entry is not closed while this lease still awaits
        // the opening.
        ++entry->leases;
        ++entry->quietGeneration;
        opened = entry->openWaiter();
    }
    apply(effects);
    if (opened) {
        try {
            co_await opened->value();
        } catch (...) {
            const std::lock_guard guard(*m_lock);
            --entry->leases;
            throw;
        }
    }
    co_return std::make_shared<SharedSSHConnectionLease>(weak_from_this(), entry);
}

// Holds the pool weakly and the entry strongly, so an opening runs to its end even if the pool is
// destroyed meanwhile. The new connection is then closed and the waiters get a CancellationError.
QCoro::Task<void>
SharedSSHConnections::open(std::weak_ptr<SharedSSHConnections> pool, std::shared_ptr<Entry> entry,
                           std::shared_ptr<SSHConnectionFactoryProviding> factory) {
    std::shared_ptr<SSHConnection> connection;
    std::exception_ptr failure;
    try {
        auto connecting = factory->connect(entry->server);
        connection = co_await std::move(connecting);
        // Lane 0 keeps the connection as the factory made it, and so does a connection that cannot
        // select lanes.
        if (const auto* lanes = dynamic_cast<const SSHConnectionLaneSelecting*>(connection.get());
            lanes && entry->lane > 0)
            connection = lanes->onLane(entry->lane);
    } catch (...) {
        failure = std::current_exception();
    }
    const auto self = pool.lock();
    if (!self && !failure) {
        closeInBackground(std::move(connection));
        failure = std::make_exception_ptr(CancellationError());
    }
    Effects effects;
    std::vector<std::shared_ptr<CrossThreadResult<void>>> waiters;
    {
        const std::lock_guard guard(*entry->lock);
        entry->opening = false;
        entry->connection = std::move(connection);
        waiters = std::exchange(entry->openWaiters, {});
        if (failure && self)
            self->retireLocked(entry, effects);
    }
    // Delivered without the lock, because a waiter that gets the failure takes it to undo its
    // count.
    for (const auto& waiter : waiters) {
        if (failure)
            waiter->deliverError(failure);
        else
            waiter->deliverValue();
    }
    if (self)
        self->apply(effects);
}

// Call without the lock, which open() takes itself. A turn may name an entry whose opening only
// starts in the next loop; its claim then carries a waiter for that.
void SharedSSHConnections::apply(Effects& effects) {
    for (auto& [turn, claim] : effects.turns)
        turn->deliverValue(std::move(claim));
    for (auto& entry : effects.openings)
        open(weak_from_this(), std::move(entry), m_source()); // runs on detached
    for (auto& connection : effects.closes)
        closeInBackground(std::move(connection));
}

void SharedSSHConnections::pruneLocked(Line& line, const Server& server, Effects& effects) {
    // A copy, since retireLocked erases from line.entries.
    const std::vector<std::shared_ptr<Entry>> entries = line.entries;
    for (const auto& entry : entries)
        if (!sameLogin(entry->server, server) || !entry->mayTakeWork())
            retireLocked(entry, effects);
}

// The entry joins the line while still opening, so it counts towards the limit at once and others
// can share it. It gets the lowest free lane: with 0 and 2 taken, lane 1. A retired entry has left
// the line, so its lane can be reused while it finishes its work.
std::shared_ptr<SharedSSHConnections::Entry>
SharedSSHConnections::newEntryLocked(Line& line, const Server& server, Effects& effects) {
    std::set<int> lanes;
    for (const auto& entry : line.entries)
        lanes.insert(entry->lane);
    int lane = 0;
    while (lanes.contains(lane))
        ++lane;
    line.entries.push_back(std::make_shared<Entry>(server, lane, m_lock));
    effects.openings.push_back(line.entries.back());
    return line.entries.back();
}

// Counts the channel on the chosen entry, or returns false with nothing changed. The lease's own
// entry comes first, then the others in line order. When all are full, a command waits if one of
// them carries something other than terminals: with a single entry at cap 4, 3 terminals and a
// command mean waiting, 4 terminals mean another connection. A terminal asks for another
// connection straight away. Either waits once the server's limit is reached.
bool SharedSSHConnections::placeLocked(Line& line, const std::shared_ptr<Entry>& own, Use use,
                                       Claim& claim, Effects& effects) {
    std::vector<std::shared_ptr<Entry>> candidates;
    if (own->mayTakeWork())
        candidates.push_back(own);
    for (const auto& entry : line.entries)
        if (entry != own && sameLogin(entry->server, own->server) && entry->mayTakeWork())
            candidates.push_back(entry);
    const auto hasRoom = [](const auto& entry) { return entry->channels < entry->cap; };
    std::shared_ptr<Entry> chosen;
    if (const auto free = std::find_if(candidates.begin(), candidates.end(), hasRoom);
        free != candidates.end())
        chosen = *free;
    else if (use == Use::command &&
             std::any_of(candidates.begin(), candidates.end(),
                         [](const auto& entry) { return entry->channels > entry->terminals; }))
        return false;
    else if (line.entries.size() < std::size_t(maxConnectionsPerServer))
        chosen = newEntryLocked(line, own->server, effects);
    else
        return false;
    chosen->take(use);
    claim = {chosen, chosen->openWaiter()};
    return true;
}

// Strictly in order: if the first waiter finds no place, those behind it wait too. Its channel is
// counted before it hears of its turn, so no other work can take it in between.
void SharedSSHConnections::serveWaitersLocked(Line& line, Effects& effects) {
    while (!line.waiters.empty()) {
        const ChannelWaiter& waiter = line.waiters.front();
        Claim claim;
        if (!placeLocked(line, waiter.own, waiter.use, claim, effects))
            return;
        effects.turns.emplace_back(waiter.turn, std::move(claim));
        line.waiters.pop_front();
    }
}

// Calling it again for a retired entry just settles it. Leaving the line makes room for another
// connection, so waiters are served here as well.
void SharedSSHConnections::retireLocked(const std::shared_ptr<Entry>& entry, Effects& effects) {
    if (!entry->retired) {
        entry->retired = true;
        const auto found = m_lines.find(entry->server.id);
        if (found != m_lines.end()) {
            std::erase(found->second.entries, entry);
            serveWaitersLocked(found->second, effects);
        }
    }
    settleLocked(entry, effects);
}

// A quiet spell of zero goes through retireLocked, which comes back here with `retired` set and
// then closes the connection.
void SharedSSHConnections::settleLocked(const std::shared_ptr<Entry>& entry, Effects& effects) {
    if (!entry->holdsNothing() || entry->opening)
        return;
    if (entry->retired || m_quietSpell.count() == 0) {
        if (!entry->retired)
            retireLocked(entry, effects);
        else if (entry->connection)
            effects.closes.push_back(std::exchange(entry->connection, nullptr));
        return;
    }
    // If this makes the generation 5, a lease taken during the spell makes it 6, and the timer
    // armed with 5 closes nothing. The release of that lease starts a new spell.
    const std::uint64_t quietGeneration = ++entry->quietGeneration;
    QObject* const timers = m_timers.get();
    // Releases may come from other threads, while the timer has to start on the thread of its
    // context object, hence the queued call.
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

void SharedSSHConnections::applyReleased(SharedSSHConnections* pool, Effects& effects) {
    if (pool)
        pool->apply(effects);
    else
        for (auto& connection : effects.closes)
            closeInBackground(std::move(connection));
}

void SharedSSHConnections::releaseLease(const std::weak_ptr<SharedSSHConnections>& pool,
                                        const std::shared_ptr<Entry>& entry) {
    Effects effects;
    // Taken before the guard and let go after it: if this is the last owner, the destructor's
    // forgetAll locks the same mutex and would deadlock under the guard.
    const auto self = pool.lock();
    {
        const std::lock_guard guard(*entry->lock);
        --entry->leases;
        if (self)
            self->settleLocked(entry, effects);
        else if (entry->holdsNothing() && entry->connection)
            effects.closes.push_back(std::exchange(entry->connection, nullptr));
    }
    applyReleased(self.get(), effects);
}

// Placing and queueing share one lock, so a channel given back in between is not missed. The
// returned entry may differ from `own`, and its channel stays counted until releaseChannel.
QCoro::Task<std::shared_ptr<SharedSSHConnections::Entry>>
SharedSSHConnections::acquireChannel(std::shared_ptr<Entry> own, Use use) {
    Effects effects;
    Claim claim;
    std::shared_ptr<CrossThreadResult<Claim>> turn;
    {
        const std::lock_guard guard(*m_lock);
        Line& line = m_lines[own->server.id];
        if (!placeLocked(line, own, use, claim, effects)) {
            turn = std::make_shared<CrossThreadResult<Claim>>();
            line.waiters.push_back({own, use, turn});
        }
    }
    apply(effects);
    if (turn)
        claim = co_await turn->value();
    if (claim.opened) {
        try {
            co_await claim.opened->value();
        } catch (...) {
            const std::lock_guard guard(*m_lock);
            // The caller gets the failure instead of the entry, so the claim has to be undone
            // here.
            claim.entry->give(use);
            throw;
        }
    }
    co_return claim.entry;
}

// A channel that ends passes to the first waiter that can take it.
void SharedSSHConnections::releaseChannel(const std::weak_ptr<SharedSSHConnections>& pool,
                                          const std::shared_ptr<Entry>& entry, Use use) {
    Effects effects;
    const auto self = pool.lock();
    {
        const std::lock_guard guard(*entry->lock);
        entry->give(use);
        if (self) {
            // Waiters come before settling: if one takes the channel, the entry is held again and
            // no quiet spell starts.
            if (const auto found = self->m_lines.find(entry->server.id);
                found != self->m_lines.end())
                self->serveWaitersLocked(found->second, effects);
            self->settleLocked(entry, effects);
        } else if (entry->holdsNothing() && entry->connection) {
            effects.closes.push_back(std::exchange(entry->connection, nullptr));
        }
    }
    applyReleased(self.get(), effects);
}

void SharedSSHConnections::noteCarried(Entry& entry) {
    const std::lock_guard guard(*entry.lock);
    entry.carried = true;
}

// Call while the refused channel is still counted. If another channel ended within the last
// second, the work's first refusal only leads to a pause. Otherwise, with 6 channels counted, the
// other 5 become the cap, which sinks but stays at least 1. A lone channel refused on a connection
// that carried work before retires it, so the next placing can open another; if it carried none,
// the work fails.
SharedSSHConnections::AfterRefusal
SharedSSHConnections::refused(const std::shared_ptr<Entry>& entry, bool firstRefusal) {
    // How long a server may take to count a channel that ended as gone.
    constexpr std::chrono::seconds settling{1};
    Effects effects;
    AfterRefusal next = AfterRefusal::placeAgain;
    {
        const std::lock_guard guard(*m_lock);
        const int others = entry->channels - 1;
        if (firstRefusal && std::chrono::steady_clock::now() - entry->lastGiven < settling)
            next = AfterRefusal::placeAgainSoon;
        else if (others > 0)
            entry->cap = std::min(entry->cap, others);
        else if (entry->carried)
            retireLocked(entry, effects);
        else
            next = AfterRefusal::fail;
    }
    apply(effects);
    return next;
}

// Null while opening or once closed. The caller shares ownership, so the object stays alive if the
// entry drops it meanwhile.
std::shared_ptr<SSHConnection> SharedSSHConnections::connectionOf(const Entry& entry) {
    const std::lock_guard guard(*entry.lock);
    return entry.connection;
}

// Work under way on the entry goes on; the connection closes after its last release.
void SharedSSHConnections::retire(const std::shared_ptr<Entry>& entry) {
    Effects effects;
    {
        const std::lock_guard guard(*m_lock);
        retireLocked(entry, effects);
    }
    apply(effects);
}

void SharedSSHConnections::closeIfStillQuiet(const std::shared_ptr<Entry>& entry,
                                             std::uint64_t quietGeneration) {
    Effects effects;
    {
        const std::lock_guard guard(*m_lock);
        if (entry->quietGeneration == quietGeneration && entry->holdsNothing())
            retireLocked(entry, effects);
    }
    apply(effects);
}

void SharedSSHConnections::forget(const QUuid& serverId) {
    Effects effects;
    {
        const std::lock_guard guard(*m_lock);
        const auto found = m_lines.find(serverId);
        if (found != m_lines.end())
            for (const auto& entry : std::vector(found->second.entries))
                retireLocked(entry, effects);
    }
    apply(effects);
}

// retireLocked looks servers up without inserting, so this walk over m_lines stays valid; the
// entries are copied because it erases them.
void SharedSSHConnections::forgetAll() {
    Effects effects;
    {
        const std::lock_guard guard(*m_lock);
        for (auto& [id, line] : m_lines)
            for (const auto& entry : std::vector(line.entries))
                retireLocked(entry, effects);
    }
    apply(effects);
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
