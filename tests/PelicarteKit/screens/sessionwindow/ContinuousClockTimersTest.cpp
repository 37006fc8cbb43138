/*
 * Runs real 40 ms timers on the shared clock and checks that a due action fires once, while a
 * cancelled one and one whose context object was destroyed do not fire.
 */
#include "PelicarteKit/screens/sessionwindow/ContinuousClockTimers.h"

#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using namespace std::chrono_literals;

TEST(ContinuousClockTimersTest, RunsOnceWhenDueUnlessCancelledOrItsContextIsGone) {
    ContinuousClockTimers& timers = ContinuousClockTimers::shared();
    QObject context;
    int ran = 0;
    const auto started = ContinuousClockTimers::now();
    // The handle may be dropped: a pending action keeps itself.
    timers.schedule(40ms, &context, [&] { ++ran; });
    // The steps 1, 10 and 100 differ, so the final count tells which action ran.
    const auto cancelled = timers.schedule(40ms, &context, [&] { ran += 10; });
    cancelled->cancel();
    EXPECT_FALSE(cancelled->isPending());
    auto gone = std::make_unique<QObject>();
    const auto orphaned = timers.schedule(40ms, gone.get(), [&] { ran += 100; });
    gone.reset();
    EXPECT_FALSE(orphaned->isPending());

    ASSERT_TRUE(QTest::qWaitFor([&] { return ran != 0; }, 2000));
    EXPECT_GE(ContinuousClockTimers::now() - started, 40ms);
    // Gives a late or repeated run time to show up in the count.
    QTest::qWait(100);
    EXPECT_EQ(ran, 1);
}

} // namespace
} // namespace pelicarte
