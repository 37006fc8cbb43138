/*
 * Passes a per-server slot from one coroutine to the next. A server stays in m_busyServers
 * throughout a hand-off, so a newcomer queues instead of slipping in before the resumed waiter.
 */
#include "PelicarteKit/screens/pane/AutomatedReattachSerializer.h"

#include "PelicarteCore/concurrency/TimerTimeout.h"

#include <QTimer>

namespace pelicarte {

AutomatedReattachSerializer& AutomatedReattachSerializer::shared() {
    static AutomatedReattachSerializer instance;
    return instance;
}

QCoro::Task<void> AutomatedReattachSerializer::acquire(QUuid serverId) {
    if (!m_busyServers.contains(serverId)) {
        m_busyServers.insert(serverId);
        co_return;
    }
    // The waiter resumes when release() fires its timer, on this thread's event loop.
    const auto resume = std::make_shared<QTimer>();
    resume->setSingleShot(true);
    resume->setInterval(0);
    // The list and the suspended coroutine both own the timer, so it survives being taken off the
    // list.
    m_waiters[serverId].append(resume);
    co_await TimerTimeout(*resume);
}

void AutomatedReattachSerializer::release(const QUuid& serverId) {
    const auto waiting = m_waiters.find(serverId);
    if (waiting == m_waiters.end()) {
        m_busyServers.remove(serverId);
        return;
    }
    // A list in m_waiters is never empty: acquire() appends as it creates one, and the last
    // removal erases it. With A holding and B and C waiting, two releases serve B and then C, and
    // the third frees the server.
    const std::shared_ptr<QTimer> next = waiting->takeFirst();
    if (waiting->isEmpty())
        m_waiters.erase(waiting);
    next->start();
}

} // namespace pelicarte
