/*
 * Drives one child process through its phases and settles its completion. After start has launched
 * the child, its exit, a cancellation and the deadlines compete for the outcome: each checks
 * m_phase and m_reaping under m_lock, and claimCompletionLocked hands the completion to the first
 * that claims it. Launching, signalling, reading the output and calling the completion happen with
 * the lock released, so that a callback may enter this object again. A normal run ends only
 * through processDidTerminate, which must therefore be called when the child exits.
 */
#include "PelicarteCore/ssh/SystemCommandLifecycle.h"

#include "PelicarteCore/concurrency/CrossThreadResult.h"
#include "PelicarteCore/ssh/SSHError.h"

#include <csignal>

namespace pelicarte {

namespace {

std::exception_ptr cancellationError() {
    return std::make_exception_ptr(CancellationError());
}

} // namespace

SystemCommandLifecycle::SystemCommandLifecycle(SystemCommandExecution execution,
                                               LaunchFailure makeLaunchFailure,
                                               ExitResult makeExitResult,
                                               Configuration configuration,
                                               QuarantineObserver didEnterQuarantine)
    : m_execution(std::move(execution)), m_makeLaunchFailure(std::move(makeLaunchFailure)),
      m_makeExitResult(std::move(makeExitResult)), m_configuration(std::move(configuration)),
      m_didEnterQuarantine(std::move(didEnterQuarantine)) {}

QCoro::Task<QString> SystemCommandLifecycle::run(CancellationToken cancellation) {
    // Token callbacks and deadlines hold this object weakly, so the coroutine itself keeps it
    // alive while it waits.
    const std::shared_ptr<SystemCommandLifecycle> self = shared_from_this();
    const auto result = std::make_shared<CrossThreadResult<QString>>();
    // A cancel that comes before start finds no completion to settle and only sets
    // m_cancellationRequested, which start reads before launching.
    cancellation.onCancel([weakSelf = weak_from_this()] {
        if (const auto lifecycle = weakSelf.lock())
            lifecycle->cancel();
    });
    start([result](Result outcome) {
        if (auto* text = std::get_if<QString>(&outcome))
            result->deliverValue(std::move(*text));
        else
            result->deliverError(std::get<std::exception_ptr>(outcome));
    });
    co_return co_await result->value();
}

SystemCommandLifecycle::Phase SystemCommandLifecycle::phase() const {
    const std::lock_guard guard(m_lock);
    return m_phase;
}

// Taking the completion out and setting the phase to completed in one locked step is what makes
// the result unique: a later claim gets nullopt, and deliver ignores that. The pipes are to be
// detached at most once, and not at all when the output has been reaped.
std::optional<SystemCommandLifecycle::Claim>
SystemCommandLifecycle::claimCompletionLocked(bool pipesAlreadyDetached) {
    if (m_phase == Phase::completed || !m_continuation)
        return std::nullopt;
    Claim claim{std::exchange(m_continuation, nullptr), false};
    m_phase = Phase::completed;
    cancelDeadlinesLocked();
    claim.detachPipes = pipesAlreadyDetached ? false : !m_pipesDetached;
    m_pipesDetached = true;
    return claim;
}

// An action already under way when its deadline is cancelled still does no harm, since it finds
// the phase completed and returns.
void SystemCommandLifecycle::cancelDeadlinesLocked() {
    for (auto* slot : {&m_graceDeadline, &m_observationDeadline, &m_quarantineDeadline}) {
        if (*slot)
            (*slot)->cancel();
        slot->reset();
    }
}

// Call without the lock: both the detaching and the completion are outside code.
void SystemCommandLifecycle::deliver(std::optional<Claim> claim, Result result) {
    if (!claim)
        return;
    if (claim->detachPipes && m_execution.detachPipes)
        m_execution.detachPipes();
    claim->completion(std::move(result));
}

void SystemCommandLifecycle::start(Completion completion) {
    std::unique_lock guard(m_lock);
    m_continuation = std::move(completion);
    if (m_cancellationRequested) {
        auto claim = claimCompletionLocked(false);
        guard.unlock();
        deliver(std::move(claim), cancellationError());
        return;
    }
    // While this is set the phase is still idle, and a cancel leaves only its flag behind, because
    // there may be no process to signal yet; start acts on the flag once the launch returns.
    m_starting = true;
    guard.unlock();
    std::exception_ptr launchError;
    try {
        m_execution.process->run();
    } catch (...) {
        launchError = std::current_exception();
    }
    guard.lock();
    m_starting = false;
    // A quick child may have exited and been settled by processDidTerminate before the launch call
    // returned; the phase must not go back to running then.
    if (m_phase == Phase::completed)
        return;
    if (launchError) {
        // A cancellation during a failed launch wins over the launch error.
        const bool cancelled = m_cancellationRequested;
        auto claim = claimCompletionLocked(false);
        guard.unlock();
        deliver(std::move(claim),
                cancelled ? cancellationError() : m_makeLaunchFailure(launchError));
        return;
    }
    m_phase = m_cancellationRequested ? Phase::terminating : Phase::running;
    const bool terminate = m_phase == Phase::terminating;
    guard.unlock();
    if (terminate)
        beginTermination();
}

void SystemCommandLifecycle::cancel() {
    std::unique_lock guard(m_lock);
    // Once the output is being reaped the exit has been seen, so a late cancel changes nothing and
    // the caller gets the real result.
    if (m_phase == Phase::completed || m_reaping)
        return;
    m_cancellationRequested = true;
    switch (m_phase) {
    case Phase::terminating:
    case Phase::forced:
    case Phase::quarantinedAwaitingExit:
    case Phase::completed:
        return;
    case Phase::running:
        m_phase = Phase::terminating;
        guard.unlock();
        beginTermination();
        return;
    case Phase::idle:
        break;
    }
    if (m_starting || !m_continuation)
        return;
    auto claim = claimCompletionLocked(false);
    guard.unlock();
    deliver(std::move(claim), cancellationError());
}

void SystemCommandLifecycle::processDidTerminate() {
    std::unique_lock guard(m_lock);
    if (m_phase == Phase::completed || m_reaping)
        return;
    // A cancelled run's output is not wanted, and reading it to the end could outlast the
    // remote command: a control master keeps the pipes open until that ends.
    if (m_cancellationRequested) {
        auto claim = claimCompletionLocked(false);
        guard.unlock();
        deliver(std::move(claim), cancellationError());
        return;
    }
    // Reading runs unlocked and may take time; this flag keeps cancel, the deadlines and a second
    // exit notice from settling the run meanwhile.
    m_reaping = true;
    guard.unlock();
    const SystemCommandReapedOutput output = m_execution.reapOutput();
    guard.lock();
    auto claim = claimCompletionLocked(true);
    guard.unlock();
    if (!claim)
        return;
    Result result;
    try {
        result = m_makeExitResult(output);
    } catch (...) {
        result = std::current_exception();
    }
    deliver(std::move(claim), std::move(result));
}

// Expects the phase to be terminating already. If the child has already exited, the grace period
// and SIGKILL are skipped, and only the exit notice is waited for.
void SystemCommandLifecycle::beginTermination() {
    const SystemCommandSignalResult sent = m_execution.process->send(SIGTERM);
    switch (sent.kind) {
    case SystemCommandSignalResult::Kind::failed:
        enterQuarantine({SystemCommandQuarantineReason::Kind::terminateSignalFailed, sent.error});
        return;
    case SystemCommandSignalResult::Kind::delivered:
        armGraceDeadline();
        return;
    case SystemCommandSignalResult::Kind::alreadyExited:
        break;
    }
    std::unique_lock guard(m_lock);
    if (m_phase != Phase::terminating || m_reaping)
        return;
    m_phase = Phase::forced;
    guard.unlock();
    armObservationDeadline(
        {SystemCommandQuarantineReason::Kind::exitNotObservedAfterAlreadyExited});
}

// With the default configuration and signals that are delivered, an unresponsive child gets
// SIGTERM at 0 s, SIGKILL at 2 s, enters quarantine at 4 s and is abandoned at 34 s.
void SystemCommandLifecycle::armDeadline(
    double seconds, Phase expected,
    std::shared_ptr<SystemCommandScheduledAction> SystemCommandLifecycle::*slot,
    std::function<void(SystemCommandLifecycle&)> action) {
    auto scheduled = m_configuration.scheduler->schedule(
        seconds, [weakSelf = weak_from_this(), action = std::move(action)] {
            if (const auto self = weakSelf.lock())
                action(*self);
        });
    const std::lock_guard guard(m_lock);
    // Scheduling happens outside the lock, so the child may have exited or the phase moved on by
    // now; a deadline that comes too late is cancelled instead of stored.
    if (m_phase == expected && !m_reaping) {
        if (this->*slot && this->*slot != scheduled)
            (this->*slot)->cancel();
        this->*slot = std::move(scheduled);
    } else {
        scheduled->cancel();
    }
}

void SystemCommandLifecycle::armGraceDeadline() {
    armDeadline(m_configuration.reapGraceSeconds, Phase::terminating,
                &SystemCommandLifecycle::m_graceDeadline,
                [](SystemCommandLifecycle& self) { self.forceTerminateIfNeeded(); });
}

void SystemCommandLifecycle::forceTerminateIfNeeded() {
    std::unique_lock guard(m_lock);
    if (m_phase != Phase::terminating || m_reaping)
        return;
    // The phase changes before the signal is sent, because the observation deadline is kept only
    // in the forced phase.
    m_phase = Phase::forced;
    m_graceDeadline.reset();
    guard.unlock();
    const SystemCommandSignalResult sent = m_execution.process->send(SIGKILL);
    if (sent.kind == SystemCommandSignalResult::Kind::failed)
        enterQuarantine({SystemCommandQuarantineReason::Kind::killSignalFailed, sent.error});
    else
        armObservationDeadline({SystemCommandQuarantineReason::Kind::exitNotObservedAfterKill});
}

void SystemCommandLifecycle::armObservationDeadline(SystemCommandQuarantineReason reason) {
    armDeadline(m_configuration.forcedExitObservationSeconds, Phase::forced,
                &SystemCommandLifecycle::m_observationDeadline,
                [reason](SystemCommandLifecycle& self) { self.enterQuarantine(reason); });
}

// Quarantine does not answer the caller. An exit noticed during it still settles the run, with the
// cancellation error, since termination begins only after a cancel; the distinct error comes from
// the backstop alone.
void SystemCommandLifecycle::enterQuarantine(SystemCommandQuarantineReason reason) {
    {
        const std::lock_guard guard(m_lock);
        if (m_phase == Phase::completed || m_phase == Phase::quarantinedAwaitingExit || m_reaping)
            return;
        m_phase = Phase::quarantinedAwaitingExit;
        for (auto* slot : {&m_graceDeadline, &m_observationDeadline}) {
            if (*slot)
                (*slot)->cancel();
            slot->reset();
        }
    }
    // Armed before the observer is told, so the wait is already bounded whatever the observer
    // does.
    armQuarantineBackstop();
    if (m_didEnterQuarantine)
        m_didEnterQuarantine(reason);
}

void SystemCommandLifecycle::armQuarantineBackstop() {
    armDeadline(m_configuration.quarantineBackstopSeconds, Phase::quarantinedAwaitingExit,
                &SystemCommandLifecycle::m_quarantineDeadline,
                [](SystemCommandLifecycle& self) { self.abandonQuarantineIfStillWaiting(); });
}

void SystemCommandLifecycle::abandonQuarantineIfStillWaiting() {
    std::unique_lock guard(m_lock);
    if (m_phase != Phase::quarantinedAwaitingExit || m_reaping)
        return;
    auto claim = claimCompletionLocked(false);
    guard.unlock();
    deliver(std::move(claim), std::make_exception_ptr(SSHError::abandonedAfterQuarantine()));
}

} // namespace pelicarte
