/*
 * Runs one reading fetch under a lease and lets a caller wait for it with a deadline.
 * startOwnedReadingWork obtains the lease and launches the work; readingRefreshRaceResult then
 * reports whichever comes first: completion, timeout or cancellation. A timeout ends only the
 * waiting, so the fetch keeps running and keeps its lease until it finishes.
 */
#include "PelicarteKit/reading/views/ToolReadingOverlay.h"

#include "PelicarteKit/reading/views/ReadingRefreshRace.h"
#include "PelicarteKit/reading/views/ReadingWorkLaunchGate.h"

#include <QPointer>

namespace pelicarte {

QCoro::Task<std::shared_ptr<ReadingWork>> ToolReadingOverlay::startOwnedReadingWork(
    SessionStateKey key, ReadingRefreshOwner& owner, BeforeLaunch beforeWorkLaunch,
    ReadingStateFetching& fetches, SessionStateKey fetchKey, CancellationToken cancellation) {
    // Cancellation may arrive while the lease is awaited, before any work exists. The gate takes
    // that request and is given the work ahead of launch.
    const auto gate = std::make_shared<ReadingWorkLaunchGate>();
    cancellation.onCancel([gate] { gate->requestCancellation(); });
    const std::optional<ReadingRefreshOwner::Lease> lease =
        co_await owner.acquire(std::move(key), cancellation);
    if (!lease)
        co_return std::shared_ptr<ReadingWork>();
    if (beforeWorkLaunch)
        co_await beforeWorkLaunch();
    auto work = std::make_shared<ReadingWork>(fetches, std::move(fetchKey));
    gate->install(work);
    // The lease is held until the fetch really ends, even when its caller stopped waiting.
    work->whenFinished(
        [owner = QPointer<ReadingRefreshOwner>(&owner), lease = *lease](const ReadingViewState&) {
            if (owner)
                owner->release(lease);
        });
    work->launch();
    co_return work;
}

QCoro::Task<ReadingRefreshRaceResult> ToolReadingOverlay::readingRefreshRaceResult(
    std::shared_ptr<ReadingWork> work, std::chrono::nanoseconds deadline, DeadlineWait deadlineWait,
    Sleeper sleep, CancellationToken cancellation) {
    const auto race = std::make_shared<ReadingRefreshRace>();
    const auto continuation = std::make_shared<CrossThreadResult<ReadingRefreshRaceResult>>();
    // Registered before the race is installed, so an early cancellation can already have settled
    // it; the failed install below then skips the timer.
    cancellation.onCancel([work, race] {
        work->cancel();
        race->finish(ReadingRefreshRaceResult::cancelled());
    });
    if (!race->install(continuation))
        co_return co_await continuation->value();
    race->setDeadline(TaskHandle::start(
        [race, deadline, deadlineWait, sleep](CancellationToken own) -> QCoro::Task<void> {
            if (deadlineWait)
                co_await deadlineWait(own);
            else
                co_await sleep(deadline, own);
            // A timer that wakes because it was cancelled must not report a timeout.
            if (!own.isCancelled())
                race->finish(ReadingRefreshRaceResult::timedOut());
        }));
    if (cancellation.isCancelled()) {
        work->cancel();
        race->finish(ReadingRefreshRaceResult::cancelled());
    } else {
        work->whenFinished([race](const ReadingViewState& state) {
            race->finish(ReadingRefreshRaceResult::completed(state));
        });
    }
    co_return co_await continuation->value();
}

} // namespace pelicarte
