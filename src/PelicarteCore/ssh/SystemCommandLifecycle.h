#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/process/SystemCommandDeadlineScheduling.h"
#include "PelicarteCore/process/SystemCommandExecution.h"
#include "PelicarteCore/process/SystemCommandQuarantineReason.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <variant>

namespace pelicarte {

// Owns one system command child from launch to exactly one result for one waiting caller. A
// cancelled child gets SIGTERM, then SIGKILL after a grace period; the caller is answered only
// once the exit has been observed, and a child whose exit is never observed is held in
// quarantine for a bounded time and then abandoned with a distinct error.
class SystemCommandLifecycle : public std::enable_shared_from_this<SystemCommandLifecycle> {
public:
    enum class Phase { idle, running, terminating, forced, quarantinedAwaitingExit, completed };

    using Result = std::variant<QString, std::exception_ptr>;
    using Completion = std::function<void(Result)>;
    // Returns the error the caller sees for a launch error.
    using LaunchFailure = std::function<std::exception_ptr(std::exception_ptr)>;
    // Returns the caller's result, or throws the caller's error.
    using ExitResult = std::function<QString(const SystemCommandReapedOutput&)>;
    using QuarantineObserver = std::function<void(SystemCommandQuarantineReason)>;

    struct Configuration {
        std::shared_ptr<SystemCommandDeadlineScheduling> scheduler;
        double reapGraceSeconds = 2.0;
        double forcedExitObservationSeconds = 2.0;
        double quarantineBackstopSeconds = 30.0;
    };

    SystemCommandLifecycle(SystemCommandExecution execution, LaunchFailure makeLaunchFailure,
                           ExitResult makeExitResult, Configuration configuration,
                           QuarantineObserver didEnterQuarantine);
    SystemCommandLifecycle(const SystemCommandLifecycle&) = delete;
    SystemCommandLifecycle& operator=(const SystemCommandLifecycle&) = delete;

    // Launches the child and waits for the one result; cancelling the token cancels the child.
    // Call once.
    QCoro::Task<QString> run(CancellationToken cancellation);
    // The same with a completion that is called exactly once, on whichever thread settles it.
    void start(Completion completion);
    // Any thread, any time, any number of times.
    void cancel();
    // The child's termination callback.
    void processDidTerminate();

    Phase phase() const;

private:
    struct Claim {
        Completion completion;
        bool detachPipes = false;
    };

    std::optional<Claim> claimCompletionLocked(bool pipesAlreadyDetached);
    void deliver(std::optional<Claim> claim, Result result);
    void beginTermination();
    void armGraceDeadline();
    void forceTerminateIfNeeded();
    void armObservationDeadline(SystemCommandQuarantineReason reason);
    void enterQuarantine(SystemCommandQuarantineReason reason);
    void armQuarantineBackstop();
    void abandonQuarantineIfStillWaiting();
    // Schedules an action on this lifecycle, held weakly, and keeps it only while the phase is
    // still the expected one.
    void armDeadline(double seconds, Phase expected,
                     std::shared_ptr<SystemCommandScheduledAction> SystemCommandLifecycle::*slot,
                     std::function<void(SystemCommandLifecycle&)> action);
    void cancelDeadlinesLocked();

    const SystemCommandExecution m_execution;
    const LaunchFailure m_makeLaunchFailure;
    const ExitResult m_makeExitResult;
    const Configuration m_configuration;
    const QuarantineObserver m_didEnterQuarantine;

    mutable std::mutex m_lock;
    Completion m_continuation;
    Phase m_phase = Phase::idle;
    bool m_starting = false;
    bool m_cancellationRequested = false;
    bool m_reaping = false;
    bool m_pipesDetached = false;
    std::shared_ptr<SystemCommandScheduledAction> m_graceDeadline;
    std::shared_ptr<SystemCommandScheduledAction> m_observationDeadline;
    std::shared_ptr<SystemCommandScheduledAction> m_quarantineDeadline;
};

} // namespace pelicarte
