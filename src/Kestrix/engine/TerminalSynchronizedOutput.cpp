/*
 * Keeps the synchronized output state, in which a program brackets a batch of changes and the
 * delegate is told when the bracket opens and closes. A timeout on the scheduler closes a bracket
 * whose end does not arrive; without a scheduler only the explicit end does.
 */
#include "Kestrix/engine/Terminal.h"

#include "Kestrix/engine/SyncDebug.h"

namespace kestrix {

void Terminal::setScheduler(std::shared_ptr<TaskScheduler> scheduler) {
    // The pending item belongs to the old scheduler, so it has to be cancelled there before the
    // pointer is replaced.
    if (scheduler_ && synchronizedOutputTimeoutItem_) {
        scheduler_->cancel(*synchronizedOutputTimeoutItem_);
        synchronizedOutputTimeoutItem_.reset();
    }
    scheduler_ = std::move(scheduler);
}

void Terminal::syncTrace(std::string_view line) const {
    if (SyncDebug::isEnabled()) {
        report("[Kestrix sync] " + std::string(line));
    }
}

// BSU
void Terminal::beginSynchronizedOutput() {
    const bool wasActive = synchronizedOutputActive;
    syncTrace(std::string("BSU wasActive=") + (wasActive ? "true" : "false"));
    synchronizedOutputActive = true;
    // A repeated begin restarts the timeout but does not notify the delegate again.
    scheduleSynchronizedOutputTimeout();
    if (!wasActive) {
        if (TerminalDelegate* host = delegate()) {
            host->synchronizedOutputChanged(*this, true);
        }
    }
}

// ESU
void Terminal::endSynchronizedOutput() {
    if (!synchronizedOutputActive) {
        syncTrace("ESU ignored (not active)");
        return;
    }
    syncTrace("ESU");
    synchronizedOutputActive = false;
    if (scheduler_ && synchronizedOutputTimeoutItem_) {
        scheduler_->cancel(*synchronizedOutputTimeoutItem_);
    }
    synchronizedOutputTimeoutItem_.reset();
    updateRange(0);
    updateRange(rows_ - 1);
    if (TerminalDelegate* host = delegate()) {
        host->synchronizedOutputChanged(*this, false);
    }
}

// The destructor cancels the pending release, so the task never outlives the terminal.
void Terminal::scheduleSynchronizedOutputTimeout() {
    if (!scheduler_) {
        return;
    }
    if (synchronizedOutputTimeoutItem_) {
        scheduler_->cancel(*synchronizedOutputTimeoutItem_);
    }
    synchronizedOutputTimeoutItem_ = scheduler_->schedule(synchronizedOutputTimeout, [this] {
        // The task is already running, so its handle is dropped first; otherwise
        // endSynchronizedOutput() would try to cancel it.
        synchronizedOutputTimeoutItem_.reset();
        if (synchronizedOutputActive) {
            syncTrace("safety-timer-fired (missing ESU)");
            endSynchronizedOutput();
        }
    });
}

} // namespace kestrix
