#pragma once

#include "PelicarteKit/update/UpdateAbortError.h"
#include "PelicarteKit/update/UpdateReadyCallbackAdapter.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

class DelayedAction;
class DelayedActionScheduling;

// What an observer uses of its surroundings; every member empty takes the application's own.
struct UpdateReadyObserverOptions {
    using DecisionDetector = std::function<bool()>;
    using Clock = std::function<std::chrono::milliseconds()>;
    using SystemLog = std::function<void(const QString& line)>;

    // Whether a decision is on screen now; the default asks the application's windows.
    DecisionDetector userDecisionPresented;
    bool observesDecisionEnd = true;
    // Whose events stand for the window notifications; the application when none.
    QObject* notificationCenter = nullptr;
    // The event loop's timers and the steady clock when none.
    DelayedActionScheduling* timers = nullptr;
    Clock now;
    // syslog when none.
    SystemLog systemLog;
};

// The updater's delegate: hands its reports to the state machine and, once a relaunch was taken
// back because the user was deciding something, watches the windows and polls (0.1 s doubling to
// 1 s, for at most 30 s at a stretch) so the banner's button comes back as soon as the decision is
// gone. GUI thread only.
class UpdateReadyObserver : public QObject {
    Q_OBJECT

public:
    using DecisionDetector = UpdateReadyObserverOptions::DecisionDetector;
    using Clock = UpdateReadyObserverOptions::Clock;
    using SystemLog = UpdateReadyObserverOptions::SystemLog;
    using Options = UpdateReadyObserverOptions;

    static constexpr const char* frameworkName = "PelicarteUpdater";
    static constexpr std::chrono::milliseconds firstPollInterval{100};
    static constexpr std::chrono::milliseconds longestPollInterval{1000};
    static constexpr std::chrono::milliseconds pollingStretch{30000};

    explicit UpdateReadyObserver(UpdateReadyCallbackAdapter callbacks, Options options = {},
                                 QObject* parent = nullptr);
    ~UpdateReadyObserver() override;

    // A modal window, or a visible window-modal dialog (a sheet), among the application's.
    static bool applicationShowsDecision();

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
    DecisionDetector m_userDecisionPresented;
    bool m_observesDecisionEnd;
    QPointer<QObject> m_notificationCenter;
    DelayedActionScheduling* m_timers;
    Clock m_now;
    SystemLog m_systemLog;
    std::shared_ptr<DelayedAction> m_retryAvailabilityTimer;
    std::chrono::milliseconds m_retryPollInterval = firstPollInterval;
    std::optional<std::chrono::milliseconds> m_retryPollingStartedAt;
    bool m_notificationQueued = false;
};

} // namespace pelicarte
