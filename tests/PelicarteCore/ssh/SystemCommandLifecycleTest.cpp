#include "PelicarteCore/ssh/SystemCommandLifecycle.h"

#include "PelicarteCore/ssh/SSHError.h"
#include "support/RunTask.h"

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

using namespace pelicarte;

namespace {

class FakeProcess : public SystemCommandProcess {
public:
    void setTerminationHandler(TerminationHandler handler) override {
        terminationHandler = std::move(handler);
    }
    void run() override {
        ++launches;
        if (duringLaunch)
            duringLaunch();
        if (launchFails)
            throw std::runtime_error("no such program");
    }
    SystemCommandSignalResult send(std::int32_t signal) override {
        sentSignals.push_back(signal);
        if (signal == SIGTERM)
            return onTerminate;
        return onKill;
    }

    TerminationHandler terminationHandler;
    std::function<void()> duringLaunch;
    bool launchFails = false;
    int launches = 0;
    std::vector<int> sentSignals;
    SystemCommandSignalResult onTerminate = SystemCommandSignalResult::delivered();
    SystemCommandSignalResult onKill = SystemCommandSignalResult::delivered();
};

// Deadlines that fire only when the test says so.
class ManualScheduler : public SystemCommandDeadlineScheduling {
public:
    struct Entry : SystemCommandScheduledAction {
        void cancel() override { cancelled = true; }
        double seconds = 0;
        std::function<void()> action;
        bool cancelled = false;
    };
    std::shared_ptr<SystemCommandScheduledAction> schedule(double seconds,
                                                           std::function<void()> action) override {
        auto entry = std::make_shared<Entry>();
        entry->seconds = seconds;
        entry->action = std::move(action);
        entries.push_back(entry);
        return entry;
    }
    // Fires the latest live deadline of that length; false when there is none.
    bool fire(double seconds) {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if ((*it)->seconds == seconds && !(*it)->cancelled) {
                (*it)->cancelled = true;
                (*it)->action();
                return true;
            }
        }
        return false;
    }
    bool hasLive(double seconds) const {
        for (const auto& entry : entries) {
            if (entry->seconds == seconds && !entry->cancelled)
                return true;
        }
        return false;
    }
    std::vector<std::shared_ptr<Entry>> entries;
};

enum class Outcome { none, value, cancelled, launchFailure, abandoned, other };

class SystemCommandLifecycleTest : public ::testing::Test {
protected:
    std::shared_ptr<SystemCommandLifecycle> make() {
        SystemCommandExecution execution;
        execution.process = process;
        execution.reapOutput = [this] {
            ++reaps;
            if (duringReap)
                duringReap();
            return SystemCommandReapedOutput{0, QStringLiteral("out"), QString()};
        };
        execution.detachPipes = [this] { ++detaches; };
        lifecycle = std::make_shared<SystemCommandLifecycle>(
            execution,
            [](std::exception_ptr) {
                return std::make_exception_ptr(SSHError::other(QStringLiteral("launch")));
            },
            [](const SystemCommandReapedOutput& output) { return output.standardOutput; },
            SystemCommandLifecycle::Configuration{scheduler, 2.0, 2.0, 30.0},
            [this](SystemCommandQuarantineReason reason) { quarantines.push_back(reason); });
        return lifecycle;
    }
    void start() {
        lifecycle->start([this](SystemCommandLifecycle::Result result) {
            ++results;
            if (std::holds_alternative<QString>(result)) {
                outcome = Outcome::value;
                return;
            }
            try {
                std::rethrow_exception(std::get<std::exception_ptr>(result));
            } catch (const CancellationError&) {
                outcome = Outcome::cancelled;
            } catch (const SSHError& error) {
                outcome = error.kind() == SSHError::Kind::abandonedAfterQuarantine
                              ? Outcome::abandoned
                              : Outcome::launchFailure;
            } catch (...) {
                outcome = Outcome::other;
            }
        });
    }
    void exitChild() { lifecycle->processDidTerminate(); }

    std::shared_ptr<FakeProcess> process = std::make_shared<FakeProcess>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::shared_ptr<SystemCommandLifecycle> lifecycle;
    std::function<void()> duringReap;
    std::vector<SystemCommandQuarantineReason> quarantines;
    Outcome outcome = Outcome::none;
    int results = 0;
    int reaps = 0;
    int detaches = 0;
};

using Kind = SystemCommandQuarantineReason::Kind;

} // namespace

TEST_F(SystemCommandLifecycleTest, ExitGivesTheExitResultAndLaunchErrorsAreTranslated) {
    make();
    start();
    EXPECT_EQ(lifecycle->phase(), SystemCommandLifecycle::Phase::running);
    exitChild();
    exitChild();
    EXPECT_EQ(outcome, Outcome::value);
    EXPECT_EQ(results, 1);
    EXPECT_EQ(reaps, 1);
    EXPECT_EQ(detaches, 0);

    process = std::make_shared<FakeProcess>();
    process->launchFails = true;
    results = 0;
    make();
    start();
    EXPECT_EQ(outcome, Outcome::launchFailure);
    EXPECT_EQ(detaches, 1);
}

TEST_F(SystemCommandLifecycleTest, CancelBeforeStartNeverLaunches) {
    make();
    lifecycle->cancel();
    start();
    EXPECT_EQ(outcome, Outcome::cancelled);
    EXPECT_EQ(process->launches, 0);
    EXPECT_EQ(detaches, 1);
}

TEST_F(SystemCommandLifecycleTest, ChildLeavingWithinTheGraceGetsNoKill) {
    make();
    start();
    lifecycle->cancel();
    lifecycle->cancel();
    EXPECT_EQ(process->sentSignals, std::vector<int>{SIGTERM});
    EXPECT_TRUE(scheduler->hasLive(2.0));
    EXPECT_EQ(outcome, Outcome::none);
    exitChild();
    EXPECT_EQ(outcome, Outcome::cancelled);
    // A cancelled run's pipes are let go unread: a control master may hold them open.
    EXPECT_EQ(reaps, 0);
    EXPECT_EQ(detaches, 1);
    EXPECT_FALSE(scheduler->hasLive(2.0));
    lifecycle->cancel();
    EXPECT_EQ(process->sentSignals, std::vector<int>{SIGTERM});
    EXPECT_EQ(results, 1);
}

TEST_F(SystemCommandLifecycleTest, ChildIgnoringTermIsKilledAfterTheGrace) {
    make();
    start();
    lifecycle->cancel();
    ASSERT_TRUE(scheduler->fire(2.0));
    EXPECT_EQ(process->sentSignals, (std::vector<int>{SIGTERM, SIGKILL}));
    EXPECT_EQ(lifecycle->phase(), SystemCommandLifecycle::Phase::forced);
    exitChild();
    EXPECT_EQ(outcome, Outcome::cancelled);
    EXPECT_TRUE(quarantines.empty());
}

TEST_F(SystemCommandLifecycleTest, UnobservedExitIsQuarantinedThenAbandoned) {
    make();
    start();
    lifecycle->cancel();
    ASSERT_TRUE(scheduler->fire(2.0));
    ASSERT_TRUE(scheduler->fire(2.0)); // the observation deadline
    EXPECT_EQ(quarantines,
              (std::vector<SystemCommandQuarantineReason>{{Kind::exitNotObservedAfterKill, 0}}));
    EXPECT_EQ(outcome, Outcome::none);
    ASSERT_TRUE(scheduler->fire(30.0));
    EXPECT_EQ(outcome, Outcome::abandoned);
    exitChild();
    EXPECT_EQ(results, 1);
    EXPECT_EQ(reaps, 0);
}

TEST_F(SystemCommandLifecycleTest, FailedTermQuarantinesAtOnceAndALateExitStillAnswers) {
    process->onTerminate = SystemCommandSignalResult::failed(EPERM);
    make();
    start();
    lifecycle->cancel();
    EXPECT_EQ(quarantines,
              (std::vector<SystemCommandQuarantineReason>{{Kind::terminateSignalFailed, EPERM}}));
    EXPECT_EQ(process->sentSignals, std::vector<int>{SIGTERM});
    EXPECT_EQ(SystemCommandQuarantineReason({Kind::killSignalFailed, 1}).textForm(),
              QStringLiteral("killSignalFailed(1)"));
    exitChild();
    EXPECT_EQ(outcome, Outcome::cancelled);
    EXPECT_FALSE(scheduler->hasLive(30.0));
}

TEST_F(SystemCommandLifecycleTest, ChildAlreadyGoneWaitsForTheObservation) {
    process->onTerminate = SystemCommandSignalResult::alreadyExited();
    make();
    start();
    lifecycle->cancel();
    EXPECT_EQ(lifecycle->phase(), SystemCommandLifecycle::Phase::forced);
    ASSERT_TRUE(scheduler->fire(2.0));
    EXPECT_EQ(quarantines, (std::vector<SystemCommandQuarantineReason>{
                               {Kind::exitNotObservedAfterAlreadyExited, 0}}));
}

TEST_F(SystemCommandLifecycleTest, CancelDuringLaunchWinsOverTheLaunchError) {
    process->launchFails = true;
    make();
    process->duringLaunch = [this] { lifecycle->cancel(); };
    start();
    EXPECT_EQ(outcome, Outcome::cancelled);
}

TEST_F(SystemCommandLifecycleTest, CancelAfterReapingBeganKeepsTheExitResult) {
    make();
    start();
    duringReap = [this] { lifecycle->cancel(); };
    exitChild();
    EXPECT_EQ(outcome, Outcome::value);
    EXPECT_TRUE(process->sentSignals.empty());
}

TEST_F(SystemCommandLifecycleTest, DeadlinesOfAReleasedLifecycleDoNothing) {
    make();
    start();
    lifecycle->cancel();
    lifecycle.reset();
    EXPECT_TRUE(scheduler->fire(2.0));
    EXPECT_EQ(process->sentSignals, std::vector<int>{SIGTERM});
}

TEST_F(SystemCommandLifecycleTest, RunFromACancelledTokenCompletesWithoutLaunching) {
    make();
    CancellationToken token;
    token.cancel();
    EXPECT_THROW(pelicarte::testing::runTask(lifecycle->run(token)), CancellationError);
    EXPECT_EQ(process->launches, 0);

    process = std::make_shared<FakeProcess>();
    make();
    process->duringLaunch = [this] {
        // The child exits as soon as it starts.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this] { exitChild(); }, Qt::QueuedConnection);
    };
    EXPECT_EQ(pelicarte::testing::runTask(lifecycle->run(CancellationToken())),
              QStringLiteral("out"));
}
