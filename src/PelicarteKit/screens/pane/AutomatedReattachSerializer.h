#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <memory>

class QTimer;

namespace pelicarte {

// One automatic reattach per server at a time across every pane of the process: the panes of
// one server take the slot in arrival order, panes of different servers never wait for each
// other. GUI thread only.
class AutomatedReattachSerializer {
public:
    static AutomatedReattachSerializer& shared();

    // Returns once the caller holds the server's slot.
    QCoro::Task<void> acquire(QUuid serverId);
    // Hands the slot straight to the first waiter, else frees it.
    void release(const QUuid& serverId);

    bool isBusy(const QUuid& serverId) const { return m_busyServers.contains(serverId); }

private:
    QSet<QUuid> m_busyServers;
    QHash<QUuid, QList<std::shared_ptr<QTimer>>> m_waiters;
};

} // namespace pelicarte
