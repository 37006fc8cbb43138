#include "PelicarteKit/update/UpdateReadyObserver.h"

#include "PelicarteKit/ui/DelayedActionScheduling.h"
#include "PelicarteKit/update/UpdateTerminationPolicy.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QWidget>

#include <syslog.h>

namespace pelicarte {

namespace {

std::chrono::milliseconds updateObserverSteadyNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void updateObserverSyslog(const QString& line) {
    openlog("pelicarte", LOG_PID, LOG_USER);
    syslog(LOG_ERR, "%s", line.toUtf8().constData());
}

// Every event of the application passes here: the type is looked at before the object.
bool isDecisionPresentationEvent(QObject* watched, QEvent::Type type) {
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
    : QObject(parent), m_callbacks(callbacks),
      m_userDecisionPresented(
          options.userDecisionPresented
              ? std::move(options.userDecisionPresented)
              : DecisionDetector(&UpdateReadyObserver::applicationShowsDecision)),
      m_observesDecisionEnd(options.observesDecisionEnd),
      m_notificationCenter(options.notificationCenter ? options.notificationCenter : qApp),
      m_timers(options.timers ? options.timers : &DelayedActionScheduling::timers()),
      m_now(options.now ? std::move(options.now) : Clock(&updateObserverSteadyNow)),
      m_systemLog(options.systemLog ? std::move(options.systemLog)
                                    : SystemLog(&updateObserverSyslog)) {
    if (m_observesDecisionEnd && m_notificationCenter)
        m_notificationCenter->installEventFilter(this);
}

UpdateReadyObserver::~UpdateReadyObserver() {
    if (m_retryAvailabilityTimer)
        m_retryAvailabilityTimer->cancel();
    if (m_observesDecisionEnd && m_notificationCenter)
        m_notificationCenter->removeEventFilter(this);
}

bool UpdateReadyObserver::applicationShowsDecision() {
    bool hasAttachedSheet = false;
    for (QWidget* const window : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(window) && window->isVisible() &&
            window->windowModality() == Qt::WindowModal)
            hasAttachedSheet = true;
    return UpdateTerminationPolicy::shouldPostpone(
        {.hasModalWindow = QApplication::activeModalWidget() != nullptr,
         .hasAttachedSheet = hasAttachedSheet});
}

bool UpdateReadyObserver::automaticUpdateDidBecomeReady(
    const QString& build, const std::optional<QString>& displayVersion,
    UpdateReadyModel::Action install) {
    return m_callbacks.automaticUpdateDidBecomeReady(build, displayVersion, std::move(install));
}

bool UpdateReadyObserver::shouldPostponeApplicationRelaunch(UpdateReadyModel::Action continuation) {
    const bool presented = m_userDecisionPresented();
    const DecisionDetector detector = m_userDecisionPresented;
    const bool postponed = m_callbacks.shouldPostponeApplicationRelaunch(
        presented, [detector] { return !detector(); }, std::move(continuation));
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
    m_systemLog(QStringLiteral("[Pelicarte] %1 update aborted: domain=%2 code=%3 description=%4")
                    .arg(QString::fromLatin1(frameworkName), error.domain)
                    .arg(error.code)
                    .arg(error.description));
    m_callbacks.updaterDidAbort();
}

void UpdateReadyObserver::decisionPresentationDidChange() {
    const bool wasPending = m_callbacks.isRetryPending();
    m_callbacks.retryAvailabilityDidChange();
    if (!m_callbacks.isRetryPending()) {
        stopRetryAvailabilityPolling();
        return;
    }
    if (wasPending) {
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
    m_retryAvailabilityTimer.reset();
    m_callbacks.retryAvailabilityDidChange();
    if (!m_callbacks.isRetryPending()) {
        stopRetryAvailabilityPolling();
        return;
    }
    m_retryPollInterval = std::min(m_retryPollInterval * 2, longestPollInterval);
    beginRetryAvailabilityPolling();
}

bool UpdateReadyObserver::isPolling() const {
    return m_retryAvailabilityTimer && m_retryAvailabilityTimer->isPending();
}

void UpdateReadyObserver::beginRetryAvailabilityPolling() {
    if (isPolling())
        return;
    const std::chrono::milliseconds now = m_now();
    if (!m_retryPollingStartedAt) {
        m_retryPollingStartedAt = now;
        m_retryPollInterval = firstPollInterval;
    }
    if (now - *m_retryPollingStartedAt >= pollingStretch)
        return;
    m_retryAvailabilityTimer =
        m_timers->schedule(m_retryPollInterval, this, [this] { pollRetryAvailability(); });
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
                m_notificationQueued = false;
                decisionPresentationDidChange();
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pelicarte
