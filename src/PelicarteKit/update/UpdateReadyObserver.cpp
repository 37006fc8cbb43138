/*
 * Stands between the updater and the model, and retries a postponed relaunch once the user's
 * decision is over. Updater reports are forwarded through the callbacks, with failures logged on
 * the way. After a postponement two paths look at the decision again: window events caught by the
 * event filter, and a timer with growing waits. Both refresh the model and stop the timer when no
 * retry is pending.
 */
#include "PelicarteKit/update/UpdateReadyObserver.h"

#include "PelicarteKit/ui/DelayedActionScheduling.h"
#include "PelicarteKit/update/DecisionEndRetry.h"
#include "PelicarteKit/update/SteadyClock.h"
#include "PelicarteKit/update/SystemLog.h"

#include <QDialog>
#include <QEvent>
#include <QWidget>

namespace pelicarte {

namespace {

// Every event of the application passes here: the type is looked at before the object.
bool isDecisionPresentationEvent(QObject* watched, QEvent::Type type) {
    // Showing and hiding count only for dialogs, activation for every window; child widgets never
    // count.
    const bool dialogOnly = type == QEvent::Show || type == QEvent::Hide;
    if (!dialogOnly && type != QEvent::WindowActivate && type != QEvent::WindowDeactivate)
        return false;
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !widget->isWindow())
        return false;
    return !dialogOnly || qobject_cast<const QDialog*>(widget) != nullptr;
}

} // namespace

UpdateReadyObserver::UpdateReadyObserver(UpdateReadyCallbackAdapter callbacks, Options options,
                                         QObject* parent)
    : QObject(parent), m_callbacks(callbacks), m_decisions(options.decisions),
      m_observesDecisionEnd(options.observesDecisionEnd),
      m_notificationCenter(&options.notificationCenter), m_timers(options.timers),
      m_clock(options.clock), m_systemLog(options.systemLog) {
    if (m_observesDecisionEnd && m_notificationCenter)
        m_notificationCenter->installEventFilter(this);
}

UpdateReadyObserver::~UpdateReadyObserver() {
    // A pending poll captures this object, so it is cancelled before the object goes.
    if (m_retryAvailabilityTimer)
        m_retryAvailabilityTimer->cancel();
    if (m_observesDecisionEnd && m_notificationCenter)
        m_notificationCenter->removeEventFilter(this);
}

bool UpdateReadyObserver::automaticUpdateDidBecomeReady(
    const QString& build, const std::optional<QString>& displayVersion,
    UpdateReadyModel::Action install) {
    return m_callbacks.automaticUpdateDidBecomeReady(build, displayVersion, std::move(install));
}

bool UpdateReadyObserver::shouldPostponeApplicationRelaunch(UpdateReadyModel::Action continuation) {
    // Whether a decision is open is asked now; the retry object lets the model ask again later.
    const bool postponed = m_callbacks.shouldPostponeApplicationRelaunch(
        m_decisions.userDecisionPresented(), std::make_shared<DecisionEndRetry>(m_decisions),
        std::move(continuation));
    if (postponed && m_observesDecisionEnd)
        beginRetryAvailabilityPolling();
    return postponed;
}

void UpdateReadyObserver::updaterWillRelaunchApplication() {
    stopRetryAvailabilityPolling();
    m_callbacks.updaterWillRelaunchApplication();
}

void UpdateReadyObserver::updaterDidAbort(const UpdateAbortError& error) {
    stopRetryAvailabilityPolling();
    // The description is filled in last, so a percent sign with a digit in it is not taken for a
    // place to fill.
    m_systemLog.log(
        QStringLiteral("[Pelicarte] %1 update aborted: domain=%2 code=%3 description=%4")
            .arg(QString::fromLatin1(frameworkName), error.domain)
            .arg(error.code)
            .arg(error.description));
    m_callbacks.updaterDidAbort();
}

void UpdateReadyObserver::decisionPresentationDidChange() {
    // Read before the refresh, so that only a retry that was already waiting restarts the timer.
    const bool wasPending = m_callbacks.isRetryPending();
    m_callbacks.retryAvailabilityDidChange();
    if (!m_callbacks.isRetryPending()) {
        stopRetryAvailabilityPolling();
        return;
    }
    if (wasPending) {
        // Stopping first clears the start time and the wait, so each window event begins a new
        // stretch at the shortest interval.
        stopRetryAvailabilityPolling();
        beginRetryAvailabilityPolling();
    }
}

void UpdateReadyObserver::refreshRetryAvailability() {
    m_callbacks.retryAvailabilityDidChange();
    if (!m_callbacks.isRetryPending())
        stopRetryAvailabilityPolling();
}

void UpdateReadyObserver::pollRetryAvailability() {
    // Let go first, so that the fired timer cannot pass for a running one when the next is
    // scheduled.
    m_retryAvailabilityTimer.reset();
    m_callbacks.retryAvailabilityDidChange();
    if (!m_callbacks.isRetryPending()) {
        stopRetryAvailabilityPolling();
        return;
    }
    // Waits double up to the limit: a first wait of 1 s with a limit of 5 s would give 1, 2, 4, 5,
    // 5.
    m_retryPollInterval = std::min(m_retryPollInterval * 2, longestPollInterval);
    beginRetryAvailabilityPolling();
}

bool UpdateReadyObserver::isPolling() const {
    return m_retryAvailabilityTimer && m_retryAvailabilityTimer->isPending();
}

void UpdateReadyObserver::beginRetryAvailabilityPolling() {
    if (isPolling())
        return;
    const std::chrono::milliseconds now = m_clock.now();
    // The start is set once per stretch and kept from poll to poll, so the limit below covers the
    // whole run and not a single wait.
    if (!m_retryPollingStartedAt) {
        m_retryPollingStartedAt = now;
        m_retryPollInterval = firstPollInterval;
    }
    // No timer is set once the stretch is used up. The start time stays, which keeps polling off
    // until stopRetryAvailabilityPolling clears it, as the next window event does.
    if (now - *m_retryPollingStartedAt >= pollingStretch)
        return;
    m_retryAvailabilityTimer =
        m_timers.schedule(m_retryPollInterval, this, [this] { pollRetryAvailability(); });
}

void UpdateReadyObserver::stopRetryAvailabilityPolling() {
    if (m_retryAvailabilityTimer)
        m_retryAvailabilityTimer->cancel();
    m_retryAvailabilityTimer.reset();
    m_retryPollingStartedAt.reset();
    m_retryPollInterval = firstPollInterval;
}

// Window notifications arrive while the window changes: the decision is looked at once the
// event is through, and a burst of them counts once.
bool UpdateReadyObserver::eventFilter(QObject* watched, QEvent* event) {
    if (!m_notificationQueued && isDecisionPresentationEvent(watched, event->type())) {
        m_notificationQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the look, so an event raised during it queues another one.
                m_notificationQueued = false;
                decisionPresentationDidChange();
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pelicarte
