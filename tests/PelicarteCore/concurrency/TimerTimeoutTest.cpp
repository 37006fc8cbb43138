#include "PelicarteCore/concurrency/TimerTimeout.h"
#include "PelicarteCore/concurrency/CancellationToken.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace pelicarte;

TEST(TimerTimeout, EachAwaitResumesOnceAndLaterTimeoutsLeaveTheCoroutineAlone) {
    QTimer repeating;
    repeating.setInterval(1);
    QTimer later;
    later.setSingleShot(true);
    int timeouts = 0;
    QObject::connect(&repeating, &QTimer::timeout, [&] { ++timeouts; });
    int step = 0;
    // Named: the frame reads its captures through the closure while it waits.
    const auto body = [&]() -> QCoro::Task<void> {
        co_await TimerTimeout(repeating);
        ++step;
        co_await TimerTimeout(repeating);
        ++step;
        // A timeout of the first timer must not resume the coroutine waiting here.
        co_await TimerTimeout(later);
        ++step;
    };
    auto waiting = body();
    repeating.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return timeouts >= 5; }, 5000));
    EXPECT_EQ(step, 2);
    repeating.stop();
    later.start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting.isReady(); }, 5000));
    EXPECT_EQ(step, 3);
}

TEST(TimerTimeout, ATimerDestroyedWhileAwaitedEndsTheWaitWithCancellationAfterItsDestructor) {
    auto timer = std::make_unique<QTimer>();
    timer->start(3'600'000);
    bool cancelled = false;
    bool resumed = false;
    const auto body = [&]() -> QCoro::Task<void> {
        try {
            co_await TimerTimeout(*timer);
            resumed = true;
        } catch (const CancellationError&) {
            cancelled = true;
        }
    };
    auto waiting = body();
    timer.reset();
    EXPECT_FALSE(cancelled) << "the coroutine does not run inside the timer's destructor";
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting.isReady(); }, 5000));
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(resumed);
}
