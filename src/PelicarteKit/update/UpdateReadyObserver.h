#pragma once

#include "PelicarteKit/update/UpdateAbortError.h"
#include "PelicarteKit/update/UpdateReadyCallbackAdapter.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

namespace pelicarte {

class DecisionDetector;
class DelayedAction;
class DelayedActionScheduling;
class SteadyClock;
class SystemLog;

// What an observer uses of its surroundings, each outliving the observer (the application's:
// ApplicationUpdateSurroundings, qApp and DelayedActionScheduling::timers()).
struct UpdateReadyObserverOptions {
    // Whether a decision is on screen now.
    const DecisionDetector& decisions;
    // Whose events stand for the window notifications.
    QObject& notificationCenter;
    DelayedActionScheduling& timers;
    const SteadyClock& clock;
    SystemLog& systemLog;
    bool observesDecisionEnd = true;
};

// The updater's delegate: hands its reports to the state machine and, once a relaunch was taken
// back because the user was deciding something, watches the windows and polls (0.1 s doubling to
// 1 s, for at most 30 s at a stretch) so the banner's button comes back as soon as the decision is
// gone. GUI thread only.
class UpdateReadyObserver : public QObject {
    Q_OBJECT

public:
    using Options = UpdateReadyObserverOptions;

    static constexpr const char* frameworkName = "PelicarteUpdater";
    static constexpr std::chrono::milliseconds firstPollInterval{100};
    static constexpr std::chrono::milliseconds longestPollInterval{1000};
    static constexpr std::chrono::milliseconds pollingStretch{30000};

    UpdateReadyObserver(UpdateReadyCallbackAdapter callbacks, Options options,
                        QObject* parent = nullptr);
    ~UpdateReadyObserver() override;

    bool automaticUpdateDidBecomeReady(const QString& build,
                                       const std::optional<QString>& displayVersion,
                                       UpdateReadyModel::Action install);
    bool shouldPostponeApplicationRelaunch(UpdateReadyModel::Action continuation);
    void updaterWillRelaunchApplication();
    void updaterDidAbort(const UpdateAbortError& error);

    void decisionPresentationDidChange();
    void refreshRetryAvailability();
    void pollRetryAvailability();

    bool isPolling() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void beginRetryAvailabilityPolling();
    void stopRetryAvailabilityPolling();

    UpdateReadyCallbackAdapter m_callbacks;
    const DecisionDetector& m_decisions;
    bool m_observesDecisionEnd;
    QPointer<QObject> m_notificationCenter;
    DelayedActionScheduling& m_timers;
    const SteadyClock& m_clock;
    SystemLog& m_systemLog;
    std::shared_ptr<DelayedAction> m_retryAvailabilityTimer;
    std::chrono::milliseconds m_retryPollInterval = firstPollInterval;
    std::optional<std::chrono::milliseconds> m_retryPollingStartedAt;
    bool m_notificationQueued = false;
};

} // namespace pelicarte
