/*
 * Checks the model's background loops against a sleeper whose clock the tests move by hand, so
 * minutes of intervals pass at once. The tests start the loops singly or through bootstrap,
 * advance the clock, then read the call log, the intervals requested from the sleeper or the fake
 * session's stop count. Calls are logged with the second at which they happened, which lets a test
 * tell a restarted loop from one that merely went on.
 */
#include "CallLog.h"
#include "PelicarteKit/background/BackgroundWork.h"
#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/livedebug/LiveDebugSupport.h"
#include "PelicarteKit/performancehistory/PerformanceSnapshots.h"

#include "support/model/FakeLiveDebugSession.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace std::chrono_literals;
using pelicarte::testing::CallLog;
using pelicarte::testing::namedServer;
using pelicarte::testing::runTask;
using pelicarte::testing::saveServers;
using pelicarte::testing::SleepingModelFixture;

namespace app_model_loops_test {

class AppModelLoopsTest : public ::testing::Test, protected SleepingModelFixture {};

TEST_F(AppModelLoopsTest, SnapshotsAreTakenAtOnceThenEverySixtySecondsAndAfreshOnRestart) {
    AppModel& model = make();
    // Snapshots are taken only while some server is saved.
    saveServers(model.savedServersService(), {namedServer(QStringLiteral("A"))});
    model.performanceSnapshots().startPerformanceSnapshotLoop();
    sleeper.advance(130s);
    EXPECT_EQ(log->callsTo(QStringLiteral("snapshot")),
              QStringList({"snapshot@0", "snapshot@60", "snapshot@120"}));
    // The restart at 130 replaces the first loop. Its next turn would have come at 180, so a loop
    // left running would add snapshot@180 between the two expected entries.
    model.performanceSnapshots().startPerformanceSnapshotLoop();
    sleeper.advance(70s);
    EXPECT_EQ(log->callsTo(QStringLiteral("snapshot")).mid(3),
              QStringList({"snapshot@130", "snapshot@190"}));
}

TEST_F(AppModelLoopsTest, BootstrapStartsEachLoopWithItsInterval) {
    AppModel& model = make();
    int detachedRefreshes = 0;
    model.detachedConversationsService().detachedRefreshInFlight().subscribe(
        &model, [&](bool inFlight) { detachedRefreshes += inFlight ? 1 : 0; });
    // Clearing the list keeps sleeps requested during construction out of the counts below.
    sleeper.requested.clear();
    runTask(model.bootstrap());
    EXPECT_TRUE(model.backgroundWork().statusSamplerRunning());
    EXPECT_EQ(detachedRefreshes, 1);
    EXPECT_EQ(log->callsTo(QStringLiteral("snapshot")), QStringList({"snapshot@0"}));
    const auto asked = [&](std::chrono::nanoseconds interval) {
        return std::count(sleeper.requested.begin(), sleeper.requested.end(), interval);
    };
    EXPECT_EQ(asked(8s), 1);
    EXPECT_EQ(asked(180s), 2) << "the detached and the deputy loop";
    // The snapshot's counts are taken off the event loop's thread before the loop sleeps.
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked(60s) == 1; }));
    sleeper.advance(180s);
    EXPECT_EQ(detachedRefreshes, 2);
}

TEST_F(AppModelLoopsTest, LoopsEndWithTheModel) {
    AppModel& model = make();
    model.backgroundWork().startStatusSampler(8s);
    model.backgroundWork().startDeputyDirectoryRefreshLoop(180s);
    model.performanceSnapshots().startPerformanceSnapshotLoop();
    // The model goes while its three loops are asleep, and 400 s is past every interval, so a loop
    // that outlived it would wake here. The model reference is dangling from now on.
    fixture.model.reset();
    sleeper.advance(400s);
    SUCCEED();
}

TEST_F(AppModelLoopsTest, StoppingLiveDebugAndQuittingStopTheSession) {
    AppModel& model = make();
    model.liveDebugSupport().stopLiveDebug();
    EXPECT_EQ(fixture.liveDebug->stops, 1);
    EXPECT_FALSE(model.liveDebugSupport().liveDebugStartedAt());
    // A direct connection runs the quit handlers inside this call, so the count can be read at
    // once. Quitting stops the session again even though it was already stopped.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit",
                                          Qt::DirectConnection));
    EXPECT_EQ(fixture.liveDebug->stops, 2);
}

} // namespace app_model_loops_test
