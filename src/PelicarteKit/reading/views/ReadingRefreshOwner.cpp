/*
 * Serialises work per session by handing a lease from one requester to the next. acquire either
 * records the caller as owner or queues it, then awaits its result in both cases; release passes
 * the lease on, and cancelWaiter takes a queued caller out. A key in m_waiters has a non-empty
 * list and an owner in m_owners. Whoever gets a lease must release it, or later requesters for
 * that key keep waiting.
 */
#include "PelicarteKit/reading/views/ReadingRefreshOwner.h"

#include <QPointer>

namespace pelicarte {

ReadingRefreshOwner::ReadingRefreshOwner(QObject* parent) : QObject(parent) {}

ReadingRefreshOwner& ReadingRefreshOwner::shared() {
    // Never deleted, so it takes no part in destruction at process exit.
    static ReadingRefreshOwner* const owner = new ReadingRefreshOwner;
    return *owner;
}

SessionStateKey ReadingRefreshOwner::normalised(SessionStateKey key) {
    if (key.socketName && key.socketName->isEmpty())
        key.socketName.reset();
    return key;
}

QCoro::Task<std::optional<ReadingRefreshOwner::Lease>>
ReadingRefreshOwner::acquire(SessionStateKey key, CancellationToken cancellation) {
    key = normalised(std::move(key));
    const QUuid waiterID = QUuid::createUuid();
    auto continuation = std::make_shared<CrossThreadResult<std::optional<Lease>>>();
    if (!m_owners.contains(key)) {
        m_owners.insert(key, waiterID);
        // Delivered before the await below, so a free key follows the same path as a queued one,
        // cancellation check included.
        continuation->deliverValue(Lease{key, waiterID});
    } else {
        m_waiters[key].append({waiterID, continuation});
        if (waiterQueuedObserver)
            waiterQueuedObserver(key);
    }
    // The handler may run on any thread: the withdrawal is posted to the owner's.
    cancellation.onCancel([owner = QPointer<ReadingRefreshOwner>(this), key, waiterID] {
        if (owner)
            QMetaObject::invokeMethod(
                owner.data(), [owner, key, waiterID] { owner->cancelWaiter(key, waiterID); },
                Qt::QueuedConnection);
    });
    const QPointer<ReadingRefreshOwner> self(this);
    std::optional<Lease> lease = co_await continuation->value();
    // An owner deleted while its waiter slept (a test's own owner) has nothing left to release.
    if (!self)
        co_return std::nullopt;
    // Cancellation can come after the lease was delivered, when cancelWaiter finds nobody to
    // withdraw. The lease is given back here, or the key would stay held.
    if (cancellation.isCancelled()) {
        if (lease)
            release(*lease);
        co_return std::nullopt;
    }
    co_return lease;
}

// The owner ID must match as well as the key, so releasing the same lease twice returns false and
// does not disturb the next holder. The key is used as it stands, already normalised by acquire.
bool ReadingRefreshOwner::release(const Lease& lease) {
    const auto holder = m_owners.constFind(lease.key);
    if (holder == m_owners.cend() || *holder != lease.ownerID)
        return false;
    const auto queued = m_waiters.find(lease.key);
    if (queued == m_waiters.end()) {
        m_owners.remove(lease.key);
        return true;
    }
    const Waiter next = queued->takeFirst();
    // Empty lists are removed, since release takes a missing entry to mean that nobody waits and
    // takeFirst needs an element.
    if (queued->isEmpty())
        m_waiters.erase(queued);
    // Handed straight on: the key is never free in between.
    m_owners.insert(lease.key, next.id);
    next.continuation->deliverValue(Lease{lease.key, next.id});
    return true;
}

bool ReadingRefreshOwner::isHeld(const SessionStateKey& key) const {
    return m_owners.contains(normalised(key));
}

void ReadingRefreshOwner::cancelWaiter(const SessionStateKey& key, const QUuid& waiterID) {
    const auto queued = m_waiters.find(key);
    if (queued == m_waiters.end())
        return;
    const auto found = std::find_if(queued->begin(), queued->end(),
                                    [&](const Waiter& waiter) { return waiter.id == waiterID; });
    // The waiter has been served already or never queued; its result is then not delivered a
    // second time.
    if (found == queued->end())
        return;
    const Waiter withdrawn = *found;
    queued->erase(found);
    if (queued->isEmpty())
        m_waiters.erase(queued);
    withdrawn.continuation->deliverValue(std::nullopt);
}

} // namespace pelicarte
