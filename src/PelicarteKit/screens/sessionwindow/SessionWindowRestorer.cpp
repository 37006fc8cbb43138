/*
 * Polls the model until it yields the windows to reopen, then opens them. restoreWhenReady() sets
 * the deadline and starts ask(), which either passes a list to openAll() or schedules itself
 * again; past the deadline it takes the list by force. m_waiting stays true from the start until
 * openAll().
 */
#include "PelicarteKit/screens/sessionwindow/SessionWindowRestorer.h"

#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/ui/DelayedActionScheduling.h"
#include "PelicarteKit/windows/SessionWindowsAsking.h"
#include "PelicarteKit/windows/SessionWindowsReading.h"

#include <chrono>

namespace pelicarte {

namespace {

std::chrono::milliseconds sessionWindowRestorerMonotonicNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

SessionWindowRestorer::SessionWindowRestorer(const SessionWindowsReading& windows,
                                             SessionWindowsAsking& asking,
                                             const SessionDiscovery& discovery,
                                             SessionWindowOpening& opening, Options options,
                                             QObject* parent)
    : QObject(parent), m_windows(windows), m_asking(asking), m_discovery(discovery),
      m_opening(opening),
      m_timers(options.timers ? *options.timers : DelayedActionScheduling::timers()),
      m_now(options.now ? std::move(options.now) : sessionWindowRestorerMonotonicNow) {}

// A second call during a wait is ignored, so one chain of timers runs and the deadline is not
// pushed back.
void SessionWindowRestorer::restoreWhenReady() {
    if (m_waiting)
        return;
    m_waiting = true;
    m_deadline = m_now() + longestWait;
    ask(firstPause);
}

void SessionWindowRestorer::ask(std::chrono::milliseconds pause) {
    if (m_now() >= m_deadline) {
        openAll(m_asking.forceConsumeSessionWindowsToRestore());
        return;
    }
    // No value means that the model cannot tell yet. An empty list is an answer and ends the wait.
    if (const std::optional<QList<OpenSessionWindow>> windows =
            m_asking.consumeSessionWindowsToRestore(m_discovery.sweptServerIds())) {
        openAll(*windows);
        return;
    }
    // The pauses grow by 250 ms: 250, 500, 750, 1000, and then stay at 1000.
    m_timers.schedule(pause, this,
                      [this, next = std::min(pause + pauseGrowth, longestPause)] { ask(next); });
}

void SessionWindowRestorer::openAll(const QList<OpenSessionWindow>& windows) {
    m_waiting = false;
    const OpenSessionWindowRestore::RestorePlan plan = m_windows.planWindowRestore(windows);
    for (const OpenSessionWindow& window : plan.windows)
        m_opening.requestSessionWindow(
            SessionWindowKey{window.serverId, window.sessionName, window.socketName, window.title});
    // Comes after the loop, so the reopened windows do not end up in front of the main window.
    if (plan.raiseMainAfter)
        m_opening.raiseMainWindow();
}

} // namespace pelicarte
