#include "PelicarteCore/concurrency/TaskHandle.h"

#include "support/RunTask.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace std::chrono_literals;

TEST(TaskHandle, CancellingWakesTheSleepingLoopWhichThenEnds) {
    int passes = 0;
    bool sawCancellation = false;
    const TaskHandle handle = TaskHandle::start([&](CancellationToken token) -> QCoro::Task<void> {
        try {
            for (;;) {
                ++passes;
                co_await cancellableSleep(passes == 1 ? 1ms : 1h, token);
            }
        } catch (const CancellationError&) {
            sawCancellation = true;
            throw;
        }
    });
    EXPECT_TRUE(handle.isRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return passes == 2; }, 5000));
    handle.cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !handle.isRunning(); }, 5000));
    EXPECT_TRUE(sawCancellation);
    EXPECT_EQ(passes, 2);
}

TEST(TaskHandle, SleepEndsNormallyOrRefusesACancelledToken) {
    const CancellationToken token;
    EXPECT_NO_THROW(pelicarte::testing::runTask(cancellableSleep(1ms, token)));
    token.cancel();
    EXPECT_THROW(pelicarte::testing::runTask(cancellableSleep(1h, token)), CancellationError);
    // A handle never started is not running and can be cancelled.
    const TaskHandle idle;
    EXPECT_FALSE(idle.isRunning());
    EXPECT_NO_THROW(idle.cancel());
}
