#include "PelicarteKit/livedebug/LiveDebugSupport.h"
#include "PelicarteKit/performancehistory/PerformanceSnapshots.h"
#include "RecordingAppModel.h"

#include "support/model/FakeLiveDebugSession.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace std::chrono_literals;
using pelicarte::testing::namedServer;
using pelicarte::testing::RecordingAppModel;
using pelicarte::testing::runTask;
using pelicarte::testing::savedServerList;
using pelicarte::testing::saveServers;
using pelicarte::testing::SleepingModelFixture;

namespace app_model_loops_test {

class AppModelLoopsTest : public ::testing::Test, protected SleepingModelFixture {
protected:
    RecordingAppModel& make() {
        RecordingAppModel& model = SleepingModelFixture::make();
        saveServers(model.savedServers(),
                    {namedServer(QStringLiteral("A")), namedServer(QStringLiteral("B"))});
        return model;
    }
};

TEST_F(AppModelLoopsTest, StartingTheSamplerTwiceLeavesOneLoopWhoseFirstPassRunsAtOnce) {
    RecordingAppModel& model = make();
    model.backgroundWork().startStatusSampler(8s);
    model.backgroundWork().startStatusSampler(8s);
    EXPECT_EQ(model.callsTo(QStringLiteral("sample")),
              QStringList({"sample:A@0", "sample:B@0", "sample:A@0", "sample:B@0"}));
    model.calls.clear();
    sleeper.advance(8s);
    EXPECT_EQ(model.callsTo(QStringLiteral("sample")), QStringList({"sample:A@8", "sample:B@8"}));
}

TEST_F(AppModelLoopsTest, TheSamplersIntervalCountsFromTheEndOfItsPass) {
    RecordingAppModel& model = make();
    model.samplingTakes = 3s;
    model.backgroundWork().startStatusSampler(8s);
    sleeper.advance(20s);
    // A and B take 3 s each; the pass ends at 6 s and the next starts 8 s later.
    EXPECT_EQ(model.callsTo(QStringLiteral("sample")),
              QStringList({"sample:A@0", "sample:B@3", "sample:A@14", "sample:B@17"}));
}

TEST_F(AppModelLoopsTest, ACancelledPassSamplesNoFurtherServer) {
    RecordingAppModel& model = make();
    model.samplingTakes = 3s;
    model.backgroundWork().startStatusSampler(8s);
    sleeper.advance(1s);
    model.backgroundWork().startStatusSampler(8s);
    sleeper.advance(6s);
    // The first loop's A ends at 3 s and it stops; only the new loop goes on to B.
    EXPECT_EQ(model.callsTo(QStringLiteral("sample")),
              QStringList({"sample:A@0", "sample:A@1", "sample:B@4"}));
}

TEST_F(AppModelLoopsTest, AStoppedSamplerFinishesItsSweepAndSamplesNoMore) {
    RecordingAppModel& model = make();
    model.samplingTakes = 3s;
    model.backgroundWork().startStatusSampler(8s);
    sleeper.advance(1s);
    model.backgroundWork().stopStatusSampler();
    EXPECT_FALSE(model.backgroundWork().statusSamplerRunning());
    sleeper.advance(30s);
    EXPECT_EQ(model.callsTo(QStringLiteral("sample")), QStringList({"sample:A@0"}));
}

TEST_F(AppModelLoopsTest, SnapshotsAreTakenAtOnceThenEverySixtySecondsAndAfreshOnRestart) {
    RecordingAppModel& model = make();
    model.performanceSnapshots().startPerformanceSnapshotLoop();
    sleeper.advance(130s);
    EXPECT_EQ(model.callsTo(QStringLiteral("snapshot")),
              QStringList({"snapshot@0", "snapshot@60", "snapshot@120"}));
    model.performanceSnapshots().startPerformanceSnapshotLoop();
    sleeper.advance(70s);
    EXPECT_EQ(model.callsTo(QStringLiteral("snapshot")).mid(3),
              QStringList({"snapshot@130", "snapshot@190"}));
}

TEST_F(AppModelLoopsTest, BootstrapStartsEachLoopWithItsFirstPassAndItsInterval) {
    RecordingAppModel& model = make();
    fixture.servers->saveAll(savedServerList(model.savedServers()));
    sleeper.requested.clear();
    runTask(model.bootstrap());
    EXPECT_EQ(model.callsTo(QStringLiteral("sample")).size(), 2);
    EXPECT_EQ(model.callsTo(QStringLiteral("detached")), QStringList({"detached@0"}));
    EXPECT_EQ(model.callsTo(QStringLiteral("deputy")), QStringList({"deputy@0"}));
    EXPECT_EQ(model.callsTo(QStringLiteral("snapshot")), QStringList({"snapshot@0"}));
    for (const auto interval : {std::chrono::nanoseconds(8s), std::chrono::nanoseconds(180s),
                                std::chrono::nanoseconds(60s)})
        EXPECT_NE(std::find(sleeper.requested.begin(), sleeper.requested.end(), interval),
                  sleeper.requested.end());
    model.calls.clear();
    sleeper.advance(180s);
    EXPECT_EQ(model.callsTo(QStringLiteral("detached")), QStringList({"detached@180"}));
    EXPECT_EQ(model.callsTo(QStringLiteral("deputy")), QStringList({"deputy@180"}));
}

TEST_F(AppModelLoopsTest, LoopsEndWithTheModel) {
    RecordingAppModel& model = make();
    model.backgroundWork().startStatusSampler(8s);
    model.backgroundWork().startDeputyDirectoryRefreshLoop(180s);
    model.performanceSnapshots().startPerformanceSnapshotLoop();
    fixture.model.reset();
    sleeper.advance(400s);
    SUCCEED();
}

TEST_F(AppModelLoopsTest, StoppingLiveDebugAndQuittingStopTheSession) {
    RecordingAppModel& model = make();
    model.liveDebugSupport().stopLiveDebug();
    EXPECT_EQ(fixture.liveDebug->stops, 1);
    EXPECT_FALSE(model.liveDebugSupport().liveDebugStartedAt());
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit",
                                          Qt::DirectConnection));
    EXPECT_EQ(fixture.liveDebug->stops, 2);
}

} // namespace app_model_loops_test
