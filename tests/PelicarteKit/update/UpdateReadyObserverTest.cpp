#include "PelicarteKit/update/UpdateReadyObserver.h"
#include "PelicarteKit/ui/ManualDelayedActions.h"
#include "PelicarteKit/update/SteadyClock.h"
#include "PelicarteKit/update/UpdateObserverFakes.h"

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using std::chrono::milliseconds;

// The decision shows while the test says so; each time it is asked is recorded by the timers'
// clock, which is the observer's clock too.
class UpdateReadyObserverTest : public ::testing::Test, DecisionDetector, SteadyClock {
protected:
    bool userDecisionPresented() const override {
        checks.append(timers.now().count());
        return decisionShows;
    }
    milliseconds now() const override { return timers.now(); }
    UpdateReadyObserver::Options options() {
        return {.decisions = *this,
                .notificationCenter = windows,
                .timers = timers,
                .clock = *this,
                .systemLog = log,
                .observesDecisionEnd = true};
    }
    // The user pressed the button while a sheet was open: the relaunch is taken back.
    void postponeAPressedRelaunch() {
        ASSERT_TRUE(observer.automaticUpdateDidBecomeReady("345", QString("2.1"), [this] {
            EXPECT_TRUE(observer.shouldPostponeApplicationRelaunch([this] { ++relaunches; }));
        }));
        model.relaunchToInstall();
        ASSERT_TRUE(model.isRetryPending());
        checks.clear();
    }

    testing::ManualDelayedActions timers;
    QObject windows;
    UpdateReadyModel model;
    bool decisionShows = true;
    mutable QList<qint64> checks;
    QStringList logged;
    testing::RecordedSystemLog log{logged};
    int relaunches = 0;
    UpdateReadyObserver observer{UpdateReadyCallbackAdapter(model), options()};
};

TEST_F(UpdateReadyObserverTest, PollsBackOffToOneSecondForThirtySeconds) {
    postponeAPressedRelaunch();
    EXPECT_FALSE(model.isActionEnabled());
    EXPECT_TRUE(observer.isPolling());
    timers.advance(milliseconds(60000));
    ASSERT_GE(checks.size(), 6);
    EXPECT_EQ(checks.mid(0, 5), (QList<qint64>{100, 300, 700, 1500, 2500}));
    for (qsizetype i = 5; i < checks.size(); ++i)
        EXPECT_EQ(checks[i] - checks[i - 1], 1000);
    // The last poll was scheduled before the 30 s were up; none after.
    EXPECT_EQ(checks.last(), 30500);
    EXPECT_FALSE(observer.isPolling());
    EXPECT_FALSE(model.isActionEnabled());

    // The sheet closes: one window notification enables the button and starts a fresh stretch.
    decisionShows = false;
    observer.decisionPresentationDidChange();
    EXPECT_TRUE(model.isActionEnabled());
    EXPECT_TRUE(observer.isPolling());
    checks.clear();
    timers.advance(milliseconds(150));
    EXPECT_EQ(checks, (QList<qint64>{60100}));

    model.relaunchToInstall();
    EXPECT_EQ(relaunches, 1);
    timers.advance(milliseconds(1000));
    EXPECT_FALSE(observer.isPolling()); // the poll found no retry pending
}

TEST_F(UpdateReadyObserverTest, ANotificationWithoutAPendingRetryStopsThePolling) {
    postponeAPressedRelaunch();
    timers.advance(milliseconds(350));
    // A newer update replaces the postponed one: nothing is pending any more.
    ASSERT_TRUE(observer.automaticUpdateDidBecomeReady("346", std::nullopt, [] {}));
    const auto stateBefore = model.state();
    observer.decisionPresentationDidChange();
    EXPECT_FALSE(observer.isPolling());
    EXPECT_EQ(model.state(), stateBefore);
    EXPECT_TRUE(model.isActionEnabled());
}

TEST_F(UpdateReadyObserverTest, AnAbortStopsThePollingHidesTheBannerAndIsLogged) {
    postponeAPressedRelaunch();
    timers.advance(milliseconds(350));
    observer.updaterDidAbort(
        UpdateAbortError::make(UpdateAbortError::signatureInvalid, "The signature is bad."));
    EXPECT_FALSE(observer.isPolling());
    EXPECT_EQ(model.state(), UpdateReadyModel::State::hidden());
    EXPECT_EQ(logged, QStringList{"[Pelicarte] PelicarteUpdater update aborted: "
                                  "domain=com.norvanta.pelicarte.updater code=3002 "
                                  "description=The signature is bad."});
}

TEST_F(UpdateReadyObserverTest, RelaunchesWithoutADecisionOrStartedByTheUpdaterGoAhead) {
    decisionShows = false;
    ASSERT_TRUE(observer.automaticUpdateDidBecomeReady("345", std::nullopt, [this] {
        EXPECT_FALSE(observer.shouldPostponeApplicationRelaunch([] {}));
    }));
    model.relaunchToInstall();
    EXPECT_FALSE(observer.isPolling());

    // The updater relaunching on its own is never held back, sheet or not.
    decisionShows = true;
    model.updaterDidAbort();
    ASSERT_TRUE(observer.automaticUpdateDidBecomeReady("345", std::nullopt, [] {}));
    EXPECT_FALSE(observer.shouldPostponeApplicationRelaunch([] {}));
    observer.updaterWillRelaunchApplication();
    EXPECT_TRUE(model.isRelaunching());
    EXPECT_FALSE(observer.isPolling());
}

} // namespace
} // namespace pelicarte
