/*
 * Checks the snapshot loop and single snapshots of an AppModel whose listings, clock, sleep and
 * memory footprint are all supplied by the test. The first test starts the loop and moves it on
 * through the sleeper, settling the tracker thread before it reads a result. The others put in a
 * tracker on a file of their own and run one snapshot at a time to its end. Dependencies are set
 * before the model is made, and sessions are listed before the snapshot meant to count them.
 */
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ManualSleeper.h"
#include "PelicarteKit/model/TrackerThread.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/performancehistory/PerformanceSnapshots.h"
#include "PelicarteKit/sampling/StatusSampling.h"

#include "PelicarteCore/services/PerformanceTracker.h"

#include "support/FootprintBy.h"
#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace std::chrono_literals;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::logMessages;
using pelicarte::testing::ManualSleeper;
using pelicarte::testing::runTask;
using pelicarte::testing::saveServers;

namespace app_model_performance_snapshots_test {

// Called after the loop starts or the sleeper moves on, and before results are read, because the
// recording is done on the tracker thread.
void settle() {
    pelicarte::testing::settleTrackerThread();
}

// A session with just a name and, if given, a socket. These two tell sessions of one server apart
// in the tests below.
TmuxSession listed(const QString& name, std::optional<QString> socket = std::nullopt) {
    TmuxSession session;
    session.name = name;
    session.socketName = std::move(socket);
    return session;
}

// Follows the loop through its first snapshot, a second one a minute later, and a stop after which
// time no longer adds any.
TEST(AppModelPerformanceSnapshots, TheLoopRecordsAtOnceThenEveryMinute) {
    AppModelFixture fixture;
    ManualSleeper sleeper(fixture.now);
    fixture.dependencies.loopSleep = sleeper.sleeping();
    AppModel& model = fixture.make();
    const QUuid server = QUuid::createUuid();
    // One session listed twice counts once; one name under two sockets counts twice.
    pelicarte::testing::listSessions(
        model.sessionDirectoryService(),
        {{server, {listed("a"), listed("a"), listed("b"), listed("b", QStringLiteral("kc"))}}});
    // The busy state belongs to "b" without a socket. The "b" under "kc" has none, so one session
    // is in progress and not two.
    pelicarte::testing::SampledValues(model.statusSamplingService())
        .states({{{server, "b", std::nullopt}, AwaitingState::agentBusy}});

    model.performanceSnapshots().startPerformanceSnapshotLoop();
    settle();
    const QList<PerformanceSnapshot>& shown =
        model.performanceSnapshots().performanceSnapshots().get();
    ASSERT_EQ(shown.size(), 1) << "the first snapshot comes at once";
    EXPECT_EQ(shown[0].timestamp, fixture.now);
    // "a", "b" and "b" under "kc" make three; the repeated "a" adds nothing.
    EXPECT_EQ(shown[0].totalSessions, 3);
    EXPECT_EQ(shown[0].inProgress, 1);

    // Against the first listing "c" is new, while "a" and the "b" under "kc" are gone: one started
    // and two completed. The plain "b" is in both and counts as neither.
    pelicarte::testing::listSessions(model.sessionDirectoryService(),
                                     {{server, {listed("b"), listed("c")}}});
    sleeper.advance(60s);
    settle();
    ASSERT_EQ(model.performanceSnapshots().performanceSnapshots().get().size(), 2);
    const PerformanceSnapshot second = model.performanceSnapshots().performanceSnapshots().get()[1];
    EXPECT_EQ(second.started, 1);
    EXPECT_EQ(second.completed, 2);
    // The tracker has to hold the same two snapshots as the list shown.
    EXPECT_EQ(model.performanceSnapshots().performanceTracker().allSnapshots().size(), 2);

    model.performanceSnapshots().stopPerformanceSnapshotLoop();
    // Two more minutes would bring further snapshots if the loop were still waiting on the
    // sleeper.
    sleeper.advance(120s);
    settle();
    EXPECT_EQ(model.performanceSnapshots().performanceSnapshots().get().size(), 2) << "stopped";
}

// While a saved server has not been listed, its sessions are unknown and a snapshot would record a
// false zero, so none is taken.
TEST(AppModelPerformanceSnapshots, NoSnapshotBeforeTheFirstListing) {
    AppModelFixture fixture;
    AppModel& model = fixture.make();
    model.performanceSnapshots().setPerformanceTracker(
        std::make_unique<PerformanceTracker>(fixture.dataHome() + QStringLiteral("/p.json")));
    Server saved;
    saved.id = QUuid::createUuid();
    // The listing further down uses this same id, which is how the server comes to count as
    // listed.
    saveServers(model.savedServersService(), {saved});
    runTask(model.performanceSnapshots().takePerformanceSnapshot());
    EXPECT_TRUE(model.performanceSnapshots().performanceTracker().allSnapshots().isEmpty())
        << "no zeros for a gap";
    pelicarte::testing::listSessions(model.sessionDirectoryService(), {{saved.id, {listed("a")}}});
    runTask(model.performanceSnapshots().takePerformanceSnapshot());
    ASSERT_EQ(model.performanceSnapshots().performanceTracker().allSnapshots().size(), 1);
    EXPECT_EQ(model.performanceSnapshots().performanceTracker().allSnapshots()[0].totalSessions, 1);
}

// Takes one snapshot with a footprint of 5 GiB on each kind of storage. Both times the snapshot is
// recorded, but the memory line is logged just when storage is not ephemeral.
TEST(AppModelPerformanceSnapshots, MemoryWatermarksAreLoggedOnlyOnDurableStorage) {
    for (const bool ephemeral : {false, true}) {
        AppModelFixture fixture;
        fixture.dependencies.storageIsEphemeral = ephemeral;
        fixture.dependencies.memoryFootprint =
            pelicarte::testing::footprintBy([] { return std::optional<quint64>(5ULL << 30); });
        AppModel& model = fixture.make();
        model.performanceSnapshots().setPerformanceTracker(
            std::make_unique<PerformanceTracker>(fixture.dataHome() + QStringLiteral("/p.json")));
        // No server is saved here, so there is no listing to wait for and the snapshot is recorded
        // at once.
        runTask(model.performanceSnapshots().takePerformanceSnapshot());
        EXPECT_EQ(logMessages(fixture.log, QStringLiteral("memory")).size(), ephemeral ? 0 : 1)
            << "ephemeral " << ephemeral;
        EXPECT_EQ(model.performanceSnapshots().performanceTracker().allSnapshots().size(), 1)
            << "recorded either way";
    }
}

} // namespace app_model_performance_snapshots_test
