#pragma once

#include "PelicarteCore/model/SessionStateKey.h"

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/concurrency/CrossThreadResult.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

// Hands out one lease per session at a time, so that at most one transcript fetch of a session
// runs in the whole process; later requesters queue in arrival order. Confined to the GUI
// thread; a cancellation from another thread reaches it through a queued call.
class ReadingRefreshOwner : public QObject {
    Q_OBJECT

public:
    struct Lease {
        SessionStateKey key;
        QUuid ownerID;
        bool operator==(const Lease&) const = default;
    };
    struct Waiter {
        QUuid id;
        // Resumed once: with the lease, or with none when the waiter is withdrawn.
        std::shared_ptr<CrossThreadResult<std::optional<Lease>>> continuation;
    };

    explicit ReadingRefreshOwner(QObject* parent = nullptr);

    // The process's one owner, made on first use.
    static ReadingRefreshOwner& shared();
    // An empty socket name and none name the same session here.
    static SessionStateKey normalised(SessionStateKey key);

    // The key's lease once it is this caller's turn; none when cancelled before or meanwhile.
    QCoro::Task<std::optional<Lease>> acquire(SessionStateKey key, CancellationToken cancellation);
    // Passes the lease to the oldest waiter or frees the key; false for a lease not holding it.
    bool release(const Lease& lease);
    bool isHeld(const SessionStateKey& key) const;

    // Instrumentation: called each time a requester is queued.
    std::function<void(const SessionStateKey&)> waiterQueuedObserver;

private:
    void cancelWaiter(const SessionStateKey& key, const QUuid& waiterID);

    QHash<SessionStateKey, QUuid> m_owners;
    QHash<SessionStateKey, QList<Waiter>> m_waiters;
};

} // namespace pelicarte
