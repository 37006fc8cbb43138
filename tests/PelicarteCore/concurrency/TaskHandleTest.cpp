/*
 * Runs coroutines under a handle that can cancel them and checks the sleep that such loops wait
 * in. start passes the body a token, cancelling the handle cancels that token, and a sleep waiting
 * on it ends with CancellationError. The last test cancels from a second thread and collects Qt's
 * warnings to show that none were raised.
 */
#include "PelicarteCore/concurrency/TaskHandle.h"

#include "support/RunTask.h"

#include <QMutex>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

using namespace pelicarte;
using namespace std::chrono_literals;

TEST(TaskHandle, CancellingWakesTheSleepingLoopWhichThenEnds) {
    int passes = 0;
    bool sawCancellation = false;
    const TaskHandle handle = TaskHandle::start([&](CancellationToken token) -> QCoro::Task<void> {
        try {
            for (;;) {
                ++passes;
                // The first sleep ends by itself after a millisecond. The second would last an
                // hour, so only the cancellation can end it within the test's five seconds.
                co_await cancellableSleep(passes == 1 ? 1ms : 1h, token);
            }
        } catch (const CancellationError&) {
            sawCancellation = true;
            // The error may leave the body: the handle takes it as the end of the work and stops
            // running.
            throw;
        }
    });
    // The body has already run up to its first sleep here, so it is suspended and not finished.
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
    // A token cancelled beforehand is refused at once instead of after the hour.
    EXPECT_THROW(pelicarte::testing::runTask(cancellableSleep(1h, token)), CancellationError);
    // A handle never started is not running and can be cancelled.
    const TaskHandle idle;
    EXPECT_FALSE(idle.isRunning());
    EXPECT_NO_THROW(idle.cancel());
}

namespace {

// Qt may call a message handler from any thread, so the list is guarded.
QMutex taskHandleWarningsLock;
QStringList taskHandleWarnings;
QtMessageHandler taskHandlePreviousHandler = nullptr;

void taskHandleRecordWarning(QtMsgType type, const QMessageLogContext& context,
                             const QString& text) {
    if (type == QtWarningMsg) {
        const QMutexLocker locker(&taskHandleWarningsLock);
        taskHandleWarnings.append(text);
    }
    // Passes the message on so that it still appears in the output, after the lock has been
    // released.
    taskHandlePreviousHandler(type, context, text);
}

} // namespace

// A token cancelled on another thread wakes the sleep on its own thread, and no timer is touched
// from the cancelling one.
TEST(TaskHandle, ACancellationFromAnotherThreadWakesTheSleepQuietly) {
    taskHandlePreviousHandler = qInstallMessageHandler(taskHandleRecordWarning);
    bool sawCancellation = false;
    bool sleeping = false;
    const TaskHandle handle = TaskHandle::start([&](CancellationToken token) -> QCoro::Task<void> {
        try {
            sleeping = true;
            co_await cancellableSleep(1h, token);
        } catch (const CancellationError&) {
            sawCancellation = true;
        }
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sleeping; }, 5000));
    // The join makes sure that cancel has returned before the wait begins. The sleeping coroutine
    // resumes on the test's own thread, so the plain bools need no synchronisation.
    std::thread([&handle] { handle.cancel(); }).join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sawCancellation; }, 5000));
    qInstallMessageHandler(taskHandlePreviousHandler);
    const QMutexLocker locker(&taskHandleWarningsLock);
    EXPECT_TRUE(taskHandleWarnings.isEmpty()) << taskHandleWarnings.join('\n').toStdString();
}
