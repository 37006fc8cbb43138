/*
 * Runs the performance snapshot loop of a full AppModel against a real sshd and tmux, and checks
 * both the counts it shows and the history file it writes. Each launch builds a new model over the
 * same data folder, so what one run has written is there for the next. Within a run the server is
 * listed again before the sleeper moves on, because a snapshot counts the sessions of the latest
 * listing.
 */
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ManualSleeper.h"
#include "PelicarteKit/model/SessionEntries.h"
#include "PelicarteKit/model/TrackerThread.h"

#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/performancehistory/LiveSessionCounts.h"
#include "PelicarteKit/performancehistory/PerformanceSnapshots.h"
#include "PelicarteKit/performancehistory/views/PerformanceFigures.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/services/PerformanceTracker.h"

#include "support/model/ModelOverSshd.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;
using namespace std::chrono_literals;

namespace app_model_performance_snapshots_integration_test {

// The snapshot loop over the listings of a real sshd and tmux, its sleep in the test's hands.
class PerformanceSnapshotsIntegration : public ModelOverSshd {
protected:
    // The sleep is replaced after the base set-up and before launch() makes a model, so the loop
    // of a model made later waits on the sleeper and not on real time.
    void SetUp() override {
        ModelOverSshd::SetUp();
        fixture.dependencies.loopSleep = sleeper.sleeping();
    }
    void TearDown() override {
        // The model is null if a test ends before its first launch. The loop is stopped before the
        // sleeper is drained and the base fixture is taken down.
        if (model)
            model->performanceSnapshots().stopPerformanceSnapshotLoop();
        ManualSleeper::drain();
        ModelOverSshd::TearDown();
    }
    // A launch of the application: a new model that lists the server and starts the loop.
    void launch() {
        // On a relaunch the old loop has to stop first, or two models would wait on one sleeper
        // and both take snapshots.
        if (model)
            model->performanceSnapshots().stopPerformanceSnapshotLoop();
        model = &makeModel();
        model->workspaceListService().replaceWorkspaces({workspace("Default", {})});
        // Listed before the loop starts: the loop records at once, and that first snapshot needs
        // sessions to count.
        runTask(model->sessionDiscoveryService().refreshSessions(box.id));
        model->performanceSnapshots().startPerformanceSnapshotLoop();
        settleTrackerThread();
    }
    // The next snapshot of the loop, after listing the server again.
    void nextSnapshot(std::chrono::seconds after) {
        runTask(model->sessionDiscoveryService().refreshSessions(box.id));
        sleeper.advance(after);
        settleTrackerThread();
    }
    // Needs at least one snapshot, since last() on an empty list is not allowed.
    const PerformanceSnapshot& latest() const {
        return model->performanceSnapshots().performanceSnapshots().get().last();
    }
    QString historyFile() const {
        return fixture.dataHome() + QStringLiteral("/Pelicarte/performance-snapshots.json");
    }

    ManualSleeper sleeper{fixture.now};
    AppModel* model = nullptr;
};

TEST_F(PerformanceSnapshotsIntegration, SessionsMadeAndKilledBetweenSnapshotsAreCounted) {
    tmux("tmux new-session -d -s old && tmux new-session -d -s kept");
    ASSERT_FALSE(QFileInfo::exists(QFileInfo(historyFile()).absolutePath()));
    launch();
    // A second tracker reads the file afresh, so this checks what reached the disk and not what
    // the model holds.
    ASSERT_EQ(PerformanceTracker(historyFile()).allSnapshots().size(), 1)
        << "the first launch makes the folder and writes one snapshot";
    EXPECT_EQ(latest().totalSessions, 2);
    EXPECT_EQ(latest().started, std::nullopt);

    // The "=" makes tmux match the exact name; without it a target may also match by prefix.
    tmux("tmux new-session -d -s made1 && tmux new-session -d -s made2 && "
         "tmux kill-session -t '=old'");
    nextSnapshot(60s);
    EXPECT_EQ(latest().started, 2);
    EXPECT_EQ(latest().completed, 1);
    // Three sessions are live (kept, made1, made2) against two in the first snapshot, hence +1.
    EXPECT_EQ(PerformanceFigures::compareToHourAgo(
                  model->performanceSnapshots().performanceSnapshots().get(),
                  model->performanceSnapshots().liveSessionCounts().totalSessions,
                  &PerformanceSnapshot::totalSessions, fixture.now),
              "+1 since you opened the app (1m)");
    // The first snapshot has no started or completed count and adds nothing, so the totals are
    // those of the second.
    const auto totals = PerformanceFigures::startedEndedTotals(
        model->performanceSnapshots().performanceSnapshots().get(), TrendWindow::lastHour,
        fixture.now);
    EXPECT_EQ(totals.started, 2);
    EXPECT_EQ(totals.ended, 1);
}

// Sessions that ran through a relaunch were started before it: a new run counts none of them,
// however soon it follows the last one.
TEST_F(PerformanceSnapshotsIntegration, ARelaunchCountsNoRunningSessionAsStarted) {
    tmux("tmux new-session -d -s one && tmux new-session -d -s two");
    launch();
    for (const int gap : {30, 90, 91}) {
        // The gap is measured from the last snapshot on disk, so each relaunch follows the run
        // before it by exactly that many seconds.
        fixture.now =
            PerformanceTracker(historyFile()).allSnapshots().last().timestamp.addSecs(gap);
        launch();
        EXPECT_EQ(latest().totalSessions, 2) << gap;
        // Absent, not zero: with no earlier listing in this run, the number started is unknown.
        EXPECT_EQ(latest().started, std::nullopt) << gap;
        EXPECT_EQ(latest().completed, std::nullopt) << gap;
    }
}

} // namespace app_model_performance_snapshots_integration_test
