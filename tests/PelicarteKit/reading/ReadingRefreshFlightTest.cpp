/*
 * Tests who may refresh a session and how a refresh ends: the lease given out per session key, the
 * race of a fetch against its deadline, and the work that holds a lease while its fetch runs. The
 * tests start coroutines at once, keep each result in a slot, then cause one event at a time by
 * answering the fetch double, advancing the manual sleeper or cancelling a token. Results that may
 * come through the event loop are awaited with waitUntil, so a done() asserted straight after a
 * start means the coroutine ended without waiting.
 */
#include "ReadingTestDoubles.h"

#include "PelicarteKit/model/ManualSleeper.h"

#include "PelicarteKit/reading/views/ReadingRefreshOwner.h"
#include "PelicarteKit/reading/views/ReadingRefreshRace.h"
#include "PelicarteKit/reading/views/ToolReadingOverlay.h"

#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using namespace std::chrono_literals;
using testing::FetchDouble;
using testing::ManualSleeper;

// A fixed UTC instant, so elapsed time depends on advance() alone and not on the machine's clock
// or time zone.
QDateTime clockStart() {
    return QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
}

const SessionStateKey work{
    QUuid::fromString(QStringLiteral("6a1d7f0e-3b2c-4d5e-8f90-1a2b3c4d5e6f")),
    QStringLiteral("work"), std::nullopt};

// A coroutine started now whose result lands in the slot when it ends.
template <typename T> struct Started {
    // Shared with the coroutine that fills it, which may outlive this object. The optional stays
    // empty while the coroutine runs.
    std::shared_ptr<std::optional<T>> result = std::make_shared<std::optional<T>>();
    bool done() const { return result->has_value(); }
    // Dereferences the pointer and then the optional, so it is valid only once done() is true.
    const T& value() const { return **result; }
};
template <typename T> Started<T> start(QCoro::Task<T> task) {
    Started<T> started;
    // The lambda takes the task and the slot as parameters because those are moved into the
    // coroutine frame, while captures would die with the temporary lambda. QCoro runs a task
    // eagerly and dropping the returned task does not stop it. If the inner task throws, the slot
    // stays empty.
    [](QCoro::Task<T> inner, std::shared_ptr<std::optional<T>> slot) -> QCoro::Task<void> {
        *slot = co_await std::move(inner);
    }(std::move(task), started.result);
    return started;
}

// The first request gets the lease at once and the other three queue, hence queued == 3. The third
// withdraws while the lease is still held, so the releases must pass it from first to second and
// then to fourth.
TEST(ReadingRefreshOwnerTest, LeasesGoToRequestersInArrivalOrderAndWithdrawnOnesAreSkipped) {
    ReadingRefreshOwner owner;
    int queued = 0;
    owner.waiterQueuedObserver = [&](const SessionStateKey&) { ++queued; };
    const CancellationToken withdrawn;
    auto first = start(owner.acquire(work, CancellationToken()));
    auto second = start(owner.acquire(work, CancellationToken()));
    auto third = start(owner.acquire(work, withdrawn));
    auto fourth = start(owner.acquire(work, CancellationToken()));
    ASSERT_TRUE(first.done());
    EXPECT_FALSE(second.done());
    EXPECT_EQ(queued, 3);

    withdrawn.cancel();
    ASSERT_TRUE(testing::waitUntil([&] { return third.done(); }));
    EXPECT_FALSE(third.value()) << "a withdrawn waiter gets no lease";

    // The first release passes the lease on to the next waiter. Repeating it with the old lease
    // has to be refused, or it would free a lease that now belongs to the second requester.
    ASSERT_TRUE(owner.release(*first.value()));
    EXPECT_FALSE(owner.release(*first.value())) << "a lease released twice";
    ASSERT_TRUE(testing::waitUntil([&] { return second.done(); }));
    EXPECT_FALSE(fourth.done());
    ASSERT_TRUE(owner.release(*second.value()));
    ASSERT_TRUE(testing::waitUntil([&] { return fourth.done(); }));
    ASSERT_TRUE(fourth.value());
    EXPECT_TRUE(owner.isHeld(work));
    EXPECT_TRUE(owner.release(*fourth.value()));
    EXPECT_FALSE(owner.isHeld(work));
}

TEST(ReadingRefreshOwnerTest, AnEmptySocketAndNoSocketShareOneLease) {
    ReadingRefreshOwner owner;
    SessionStateKey emptySocket = work;
    // This makes the optional hold a null string, which is not the same optional value as nullopt.
    // If the owner told the two apart, the second acquire below would finish at once.
    emptySocket.socketName = QString();
    auto first = start(owner.acquire(work, CancellationToken()));
    auto second = start(owner.acquire(emptySocket, CancellationToken()));
    ASSERT_TRUE(first.done());
    EXPECT_FALSE(second.done());
    owner.release(*first.value());
    ASSERT_TRUE(testing::waitUntil([&] { return second.done(); }));
    EXPECT_EQ(second.value()->key, work);
}

// The caller gets no lease object and so could never release one; the key must therefore be free
// again when acquire() ends.
TEST(ReadingRefreshOwnerTest, ACallerCancelledAsItsLeaseArrivesHandsItStraightBack) {
    ReadingRefreshOwner owner;
    const CancellationToken cancelled;
    cancelled.cancel();
    auto late = start(owner.acquire(work, cancelled));
    ASSERT_TRUE(late.done());
    EXPECT_FALSE(late.value());
    EXPECT_FALSE(owner.isHeld(work));
}

// The race's cases, each from a fresh race and a fetch double.
struct RaceCase {
    // Becomes the test's name suffix, so it must be unique and use only letters, digits and
    // underscores.
    const char* name;
    // Cast to whole milliseconds when the sleeper is advanced, so a deadline with a smaller
    // fraction would be cut short and not reached.
    std::chrono::nanoseconds deadline;
    // What happens once the race runs: answer the fetch, let the deadline pass, cancel.
    enum class Then { answer, deadline, cancel, cancelBefore } then;
    ReadingRefreshRaceResult expected;
};

class ReadingRefreshRaceTest : public ::testing::TestWithParam<RaceCase> {};

TEST_P(ReadingRefreshRaceTest, TheFirstOutcomeWinsAndTheFetchIsCancelledOnCancellation) {
    const RaceCase& c = GetParam();
    QDateTime now = clockStart();
    ManualSleeper sleeper(now);
    FetchDouble fetch;
    auto fetchWork = std::make_shared<ReadingWork>(fetch, SessionStateKey{});
    fetchWork->launch();
    const CancellationToken caller;
    if (c.then == RaceCase::Then::cancelBefore)
        caller.cancel();
    auto race = start(ToolReadingOverlay::readingRefreshRaceResult(
        fetchWork, c.deadline, ToolReadingOverlay::DeadlineWait(), sleeper.function(), caller));
    switch (c.then) {
    case RaceCase::Then::answer:
        fetch.answer(testing::conversation({QStringLiteral("done")}));
        break;
    case RaceCase::Then::deadline:
        sleeper.advance(std::chrono::duration_cast<std::chrono::milliseconds>(c.deadline));
        break;
    case RaceCase::Then::cancel:
        caller.cancel();
        break;
    case RaceCase::Then::cancelBefore:
        break;
    }
    ASSERT_TRUE(testing::waitUntil([&] { return race.done(); }));
    EXPECT_EQ(race.value(), c.expected);
    // Of the outcomes, only cancellation takes the fetch with it. After a time-out the work is
    // still uncancelled, and ending it is left to whoever started the race.
    EXPECT_EQ(fetchWork->isCancelled(), c.expected.isCancelled());
    if (c.then == RaceCase::Then::cancelBefore) {
        EXPECT_TRUE(sleeper.requested.empty()) << "no deadline starts for a cancelled caller";
    }
    // As the overlay does after a time-out: no fetch outlives the test.
    fetchWork->cancel();
    EXPECT_TRUE(testing::waitUntil([&] { return fetch.running() == 0; }));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ReadingRefreshRaceTest,
    ::testing::Values(
        RaceCase{"completed", 25s, RaceCase::Then::answer,
                 ReadingRefreshRaceResult::completed(testing::conversation({"done"}))},
        RaceCase{"deadline", 25s, RaceCase::Then::deadline, ReadingRefreshRaceResult::timedOut()},
        RaceCase{"zeroDeadline", 0s, RaceCase::Then::deadline,
                 ReadingRefreshRaceResult::timedOut()},
        RaceCase{"cancelledWhileRacing", 25s, RaceCase::Then::cancel,
                 ReadingRefreshRaceResult::cancelled()},
        RaceCase{"cancelledBefore", 25s, RaceCase::Then::cancelBefore,
                 ReadingRefreshRaceResult::cancelled()}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ReadingRefreshRaceTest, AResultBeforeTheInstallIsDeliveredByTheInstall) {
    ReadingRefreshRace race;
    // Both results come before anyone listens. The install then returns false and has already
    // delivered to the continuation, so a caller must not count on a later delivery.
    race.finish(ReadingRefreshRaceResult::timedOut());
    race.finish(ReadingRefreshRaceResult::cancelled());
    const auto continuation = std::make_shared<CrossThreadResult<ReadingRefreshRaceResult>>();
    EXPECT_FALSE(race.install(continuation));
    ASSERT_TRUE(continuation->isDelivered());
    // A deadline handed over after the race has ended must be cancelled by setDeadline(), or this
    // one-hour sleep would stay pending with nobody left to stop it.
    const TaskHandle lateDeadline = TaskHandle::start(
        [](CancellationToken token) { return cancellableSleep(1h, std::move(token)); });
    race.setDeadline(lateDeadline);
    EXPECT_TRUE(lateDeadline.cancellation().isCancelled());
}

TEST(ReadingOwnedWorkTest, AFetchKeepsItsLeaseUntilItEndsEvenAfterItsCallerTimedOut) {
    ReadingRefreshOwner owner;
    QDateTime now = clockStart();
    ManualSleeper sleeper(now);
    FetchDouble fetch;
    // With this set, cancelling the work does not end its fetch, so the lease has to stay taken
    // until the test answers.
    fetch.ignoresCancellation = true;
    auto owned = start(ToolReadingOverlay::startOwnedReadingWork(work, owner, {}, fetch, work,
                                                                 CancellationToken()));
    ASSERT_TRUE(owned.done() && owned.value());
    auto race = start(ToolReadingOverlay::readingRefreshRaceResult(
        owned.value(), 0ns, {}, sleeper.function(), CancellationToken()));
    sleeper.advance(0ms);
    ASSERT_TRUE(testing::waitUntil([&] { return race.done(); }));
    EXPECT_TRUE(race.value().isTimedOut());
    owned.value()->cancel();

    auto next = start(ToolReadingOverlay::startOwnedReadingWork(work, owner, {}, fetch, work,
                                                                CancellationToken()));
    // Gives queued continuations a chance to run; without it the check that the second work has
    // not started would prove little.
    QCoreApplication::processEvents();
    EXPECT_FALSE(next.done()) << "the next fetch started while the first still ran";
    EXPECT_EQ(fetch.calls.size(), 1);
    // Goes to the oldest unanswered call, the first fetch. Its end frees the lease, the waiting
    // work starts and makes call 2, and the next answer then reaches that call.
    fetch.answer(testing::readingState({ReadingViewContent::Loading{}}));
    ASSERT_TRUE(testing::waitUntil([&] { return next.done(); }));
    EXPECT_EQ(fetch.calls.size(), 2);
    fetch.answer(testing::readingState({ReadingViewContent::Loading{}}));
    EXPECT_TRUE(testing::waitUntil([&] { return !owner.isHeld(work); }));
}

TEST(ReadingOwnedWorkTest, ACancellationDuringTheLaunchReachesTheFetchBeforeItRuns) {
    ReadingRefreshOwner owner;
    FetchDouble fetch;
    const CancellationToken caller;
    auto owned = start(ToolReadingOverlay::startOwnedReadingWork(
        work, owner,
        [caller]() -> QCoro::Task<void> {
            // This step runs during the launch, after the caller asked for the work but before the
            // fetch is made. The lambda's copy of the token shares its state with the one passed
            // below.
            caller.cancel();
            co_return;
        },
        fetch, work, caller));
    ASSERT_TRUE(testing::waitUntil([&] { return owned.done(); }));
    ASSERT_TRUE(owned.value());
    EXPECT_TRUE(owned.value()->isCancelled());
    EXPECT_TRUE(owned.value()->isFinished());
    EXPECT_TRUE(fetch.calls.isEmpty()) << "the operation ran for a cancelled caller";
    EXPECT_FALSE(owner.isHeld(work)) << "the placeholder's end gives the lease back";
}

TEST(ReadingOwnedWorkTest, AWaitingCallerCancelledLeavesTheQueueWithoutFetching) {
    ReadingRefreshOwner owner;
    FetchDouble fetch;
    auto first = start(ToolReadingOverlay::startOwnedReadingWork(work, owner, {}, fetch, work,
                                                                 CancellationToken()));
    const CancellationToken waiting;
    auto second =
        start(ToolReadingOverlay::startOwnedReadingWork(work, owner, {}, fetch, work, waiting));
    waiting.cancel();
    ASSERT_TRUE(testing::waitUntil([&] { return second.done(); }));
    EXPECT_FALSE(second.value());
    fetch.answer(testing::conversation({QStringLiteral("a")}));
    // The lease becomes free rather than passing to the withdrawn waiter, and the call count of 1
    // confirms that no second fetch was made.
    ASSERT_TRUE(testing::waitUntil([&] { return !owner.isHeld(work); }));
    EXPECT_EQ(fetch.calls.size(), 1);
}

} // namespace
} // namespace pelicarte
