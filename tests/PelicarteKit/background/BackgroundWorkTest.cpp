/*
 * Checks the background loops, the roster debounce and the refresh after a wake, on a timeline
 * that moves only when a test advances it. BackgroundWork gets real stores, directory and
 * connections, while the passes it triggers go to a recorder that notes each call with its virtual
 * second. Tests start or install something, advance the sleeper and compare the recorded list, so
 * both order and timing are checked. The recorder can also make a pass slow or replace a refresh,
 * which opens the windows in which work is cancelled or destroyed.
 */
#include "PelicarteKit/background/BackgroundWork.h"

#include "PelicarteKit/background/DetachedRefreshing.h"
#include "PelicarteKit/background/SessionRefreshing.h"
#include "PelicarteKit/desktop/RecoveryTriggerSources.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/model/ManualSleeper.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/storage/StorageNotices.h"

#include "PelicarteCore/concurrency/TimerTimeout.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/persistence/InMemoryKnownHostsStore.h"
#include "PelicarteCore/persistence/InMemorySecretStore.h"
#include "PelicarteCore/persistence/InMemoryServerStore.h"

#include "support/FollowedClock.h"
#include "support/RunTask.h"
#include "support/WaitUntil.h"
#include "support/model/AppModelFixture.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::FollowedClock;
using namespace std::chrono_literals;
using pelicarte::testing::logMessages;
using pelicarte::testing::ManualSleeper;
using pelicarte::testing::namedServer;
using pelicarte::testing::pauseRetries;
using pelicarte::testing::runTask;
using pelicarte::testing::saveServers;
using pelicarte::testing::waitUntil;

namespace background_work_test {

// The passes of the other features, recorded as "name" or "name:<server name>" with the virtual
// time in seconds ("sample:A@3").
class RecordedPasses final : public SessionRefreshing, public DetachedRefreshing {
public:
    RecordedPasses(const SavedServersReading& saved, ManualSleeper& sleeper)
        : m_saved(saved), m_sleeper(sleeper) {}

    // A refresh set by a test records nothing here; it has to append its own entry if it wants
    // one. The scope is ignored.
    QCoro::Task<void> refreshSessions(QUuid serverId, AppModelTaskScope) override {
        if (refresh)
            return refresh(serverId);
        return noted(QStringLiteral("refresh:") + name(serverId));
    }
    QCoro::Task<void> sampleSessionStatuses(QUuid serverId, AppModelTaskScope) override {
        return sampled(serverId);
    }
    QCoro::Task<void> refreshAllDeputyDirectories() override {
        return noted(QStringLiteral("deputy"));
    }
    QCoro::Task<void> refreshAllDetachedClaudeSessions() override {
        return noted(QStringLiteral("detached"));
    }
    void rebuildDetachedClaudeSessions() override { note(QStringLiteral("roster")); }

    // The calls whose text starts with prefix.
    QStringList callsTo(const QString& prefix) const {
        // The prefix is escaped and anchored, so its characters match literally and only at the
        // start.
        return calls.filter(
            QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(prefix)));
    }

    QStringList calls;
    // How long each sample sleeps on the timeline.
    std::chrono::nanoseconds samplingTakes{0};
    // When set, runs in place of the recorded refresh.
    std::function<QCoro::Task<void>(QUuid)> refresh;

private:
    // A server that is not saved is recorded by its id, so an unexpected call still shows up in
    // the list.
    QString name(const QUuid& id) const {
        for (const Server& server : m_saved.servers().get())
            if (server.id == id)
                return server.displayName;
        return id.toString(QUuid::WithoutBraces);
    }
    // QCoro tasks begin running when called, so the entry is there even before the caller awaits.
    // The text is taken by value so that the coroutine owns it.
    QCoro::Task<void> noted(QString call) {
        note(call);
        co_return;
    }
    // The entry is made before the sleep, so its time is the start of the sample. The sleep gets a
    // fresh token, so cancelling a loop does not cut short a sample already under way. With a zero
    // duration the task ends without suspending.
    QCoro::Task<void> sampled(QUuid serverId) {
        note(QStringLiteral("sample:") + name(serverId));
        if (samplingTakes.count() > 0)
            co_await m_sleeper.sleep(samplingTakes, CancellationToken());
    }
    // at() formats seconds in the same way, so the strings can be compared directly: 14 seconds
    // gives "@14", a quarter of a second "@0.25".
    void note(const QString& call) {
        calls.append(call + QLatin1Char('@') + QString::number(m_sleeper.elapsed()));
    }

    // Both are references, so the store and the sleeper must outlive this object; the fixture
    // declares them before it.
    const SavedServersReading& m_saved;
    ManualSleeper& m_sleeper;
};

// The work alone over servers A and B, with recorded passes, on a manual timeline.
class BackgroundWorkTest : public ::testing::Test {
protected:
    // The body runs after all members are built, so a and b can be used although they are declared
    // last. The work itself is therefore created before any server is saved.
    BackgroundWorkTest() { saveServers(saved, {a, b}); }

    QTemporaryDir folder;
    QObject model;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    ManualSleeper sleeper{now};
    const FollowedClock clock{now};
    DiagnosticLog log{50, std::nullopt, 1};
    StorageNotices notices{{.model = &model, .storageIsEphemeral = false}};
    std::shared_ptr<DefaultsStore> defaults =
        DefaultsStore::inFile(folder.filePath(QStringLiteral("d.ini")));
    SavedServers saved{{.model = &model,
                        .serverStore = std::make_shared<InMemoryServerStore>(),
                        .secretStore = std::make_shared<InMemorySecretStore>(),
                        .standardDefaults = *defaults,
                        .standardDefaultsAsking = *defaults},
                       notices};
    ServerConnections connections{saved,
                                  {.model = &model,
                                   .secretStore = std::make_shared<InMemorySecretStore>(),
                                   .knownHosts = std::make_shared<InMemoryKnownHostsStore>(),
                                   .log = &log,
                                   .deviceKeyFile = {},
                                   .backgroundConnectionFactory = {},
                                   .connectionQuietSpell = 0ms}};
    SessionDirectory directory{&model};
    RecoveryTriggerSources triggers;
    RecordedPasses passes{saved, sleeper};
    // Declared after everything it refers to, so it is destroyed before them; held by pointer so
    // that a test can destroy it early. One recorder stands for both the session and the detached
    // passes, which puts their calls in one ordered list.
    std::unique_ptr<BackgroundWork> work =
        std::make_unique<BackgroundWork>(BackgroundWork::Sources{.directory = directory,
                                                                 .savedServers = saved,
                                                                 .connections = connections,
                                                                 .connectionsReading = connections,
                                                                 .sessions = passes,
                                                                 .detached = passes,
                                                                 .recoveryTriggers = triggers,
                                                                 .clock = clock,
                                                                 .log = log,
                                                                 .loopSleep = sleeper});
    const Server a = namedServer(QStringLiteral("A"));
    const Server b = namedServer(QStringLiteral("B"));
};

// ---- Loops ----

// The calls, each at the given second of the timeline.
QStringList at(const QStringList& calls, double seconds) {
    QStringList timed;
    for (const QString& call : calls)
        timed.append(call + QLatin1Char('@') + QString::number(seconds));
    return timed;
}

// The timeline is not reset between cases: they begin at 0 s, 8 s and 188 s, which is why the
// expected times are built from start.
TEST_F(BackgroundWorkTest, EachLoopRunsItsPassAtOnceThenAfterItsIntervalAndAStartReplacesIt) {
    struct Case {
        void (BackgroundWork::*start)(std::chrono::nanoseconds);
        std::chrono::seconds interval;
        QStringList pass;
    };
    const Case cases[] = {
        {&BackgroundWork::startStatusSampler, 8s, {"sample:A", "sample:B"}},
        {&BackgroundWork::startDetachedRefreshLoop, 180s, {"detached"}},
        {&BackgroundWork::startDeputyDirectoryRefreshLoop, 180s, {"deputy"}},
    };
    for (const Case& c : cases) {
        const double start = sleeper.elapsed();
        passes.calls.clear();
        (work.get()->*c.start)(c.interval);
        (work.get()->*c.start)(c.interval);
        // Both starts run a pass at once, so the same calls appear twice at the same second.
        EXPECT_EQ(passes.calls, at(c.pass, start) + at(c.pass, start))
            << c.pass.first().toStdString();
        passes.calls.clear();
        sleeper.advance(c.interval);
        // One pass, not two, after the interval shows that the second start replaced the first
        // loop.
        EXPECT_EQ(passes.calls, at(c.pass, start + double(c.interval.count())))
            << c.pass.first().toStdString();
        // Without this, the sampler would keep adding its calls to the lists of the next cases.
        work->stop();
    }
}

TEST_F(BackgroundWorkTest, TheSamplersIntervalCountsFromTheEndOfItsPass) {
    passes.samplingTakes = 3s;
    work->startStatusSampler(8s);
    // The second pass ends exactly at 20 s and the next is due at 28 s, so the list stops after
    // four calls.
    sleeper.advance(20s);
    // A and B take 3 s each; the pass ends at 6 s and the next starts 8 s later.
    EXPECT_EQ(passes.calls,
              QStringList({"sample:A@0", "sample:B@3", "sample:A@14", "sample:B@17"}));
}

TEST_F(BackgroundWorkTest, ACancelledPassSamplesNoFurtherServer) {
    passes.samplingTakes = 3s;
    work->startStatusSampler(8s);
    sleeper.advance(1s);
    work->startStatusSampler(8s);
    // This reaches 7 s, when the new loop's B ends. Had the replaced loop gone on after its A,
    // there would also be a "sample:B@3".
    sleeper.advance(6s);
    // The first loop's A ends at 3 s and it stops; only the new loop goes on to B.
    EXPECT_EQ(passes.calls, QStringList({"sample:A@0", "sample:A@1", "sample:B@4"}));
}

TEST_F(BackgroundWorkTest, AStoppedSamplerFinishesItsSweepAndSamplesNoMore) {
    passes.samplingTakes = 3s;
    work->startStatusSampler(8s);
    sleeper.advance(1s);
    work->stopStatusSampler();
    // The flag drops at once, although the sample of A sleeps until 3 s.
    EXPECT_FALSE(work->statusSamplerRunning());
    sleeper.advance(30s);
    // At 31 s neither B nor another pass has been recorded: stopping lets the current sample end
    // but does not let the pass move on to the next server.
    EXPECT_EQ(passes.calls, QStringList({"sample:A@0"}));
}

TEST_F(BackgroundWorkTest, LoopsEndWithTheWork) {
    work->startStatusSampler(8s);
    work->startDetachedRefreshLoop(180s);
    work->startDeputyDirectoryRefreshLoop(180s);
    // Drops the passes that each start runs at once, so whatever is recorded later comes from a
    // loop that outlived the work.
    passes.calls.clear();
    work.reset();
    // Long enough for 50 sampler intervals and two of each 180 s loop.
    sleeper.advance(400s);
    EXPECT_TRUE(passes.calls.isEmpty());
}

TEST_F(BackgroundWorkTest, ABurstOfRosterChangesRebuildsOnce) {
    work->installRosterDebounce();
    sleeper.advance(300ms);
    // Installing alone leads to one rebuild after 250 ms, before any listing is noted.
    EXPECT_EQ(passes.calls, QStringList({"roster@0.25"}));
    // The changes fall at 0.3 s, 0.5 s and so on to 2.1 s. Each gap of 200 ms is shorter than the
    // 250 ms delay, so each change pushes the rebuild back.
    for (int change = 0; change < 10; ++change) {
        directory.noteListing(QUuid::createUuid(), {});
        sleeper.advance(200ms);
    }
    // At 2.3 s the last change is only 200 ms old; its rebuild comes at 2.1 + 0.25 = 2.35 s.
    EXPECT_EQ(passes.calls.size(), 1);
    sleeper.advance(100ms);
    EXPECT_EQ(passes.calls, QStringList({"roster@0.25", "roster@2.35"}));
}

// ---- The refresh after a wake ----

TEST_F(BackgroundWorkTest, AWakeRefreshesThenSamplesEveryServerThatIsNotPaused) {
    const Server paused = namedServer(QStringLiteral("Paused"));
    const Server c = namedServer(QStringLiteral("C"));
    // Replaces the saved list, so B from the constructor is gone and must not appear below.
    saveServers(saved, {a, paused, c});
    work->installWakeFromSleepRefresh();
    work->installWakeFromSleepRefresh(); // a second install replaces the first
    pauseRetries(connections, paused.id);
    // Clears what the set-up may have logged, so the check at the end covers the wake alone.
    log.clear();

    Q_EMIT triggers.machineWoke();
    // Lets the pending steps run without moving the timeline, hence the @0 on every call.
    ManualSleeper::drain();
    // Servers are handled one after the other, each refreshed and then sampled before the next
    // begins. A second set of calls would mean that both installs were still listening.
    EXPECT_EQ(passes.calls,
              QStringList({"refresh:A@0", "sample:A@0", "refresh:C@0", "sample:C@0"}));
    EXPECT_TRUE(log.snapshot().isEmpty());
}

TEST_F(BackgroundWorkTest, AFailedWakeRefreshLogsTwoWarningsAndTheServerIsStillSampled) {
    ConnectionDiagnostic refused;
    refused.category = ConnectionFailureCategory::authenticationFailed;
    refused.userFacingMessage = QStringLiteral("Login refused.");
    saveServers(saved, {namedServer(QStringLiteral("Alpha")), b});
    const QUuid alpha = saved.servers().get().first().id;
    // A refresh returns nothing and does not throw here, so the work can learn of the failure only
    // from the connection state that this attempt leaves behind.
    passes.refresh = [&](QUuid id) -> QCoro::Task<void> {
        passes.calls.append(QStringLiteral("refresh"));
        const auto attempt =
            connections.beginConnectionStateAttempt(id, SessionWriteSource::refresh);
        connections.finishConnectionStateAttempt(attempt, id == alpha
                                                              ? ConnectionState::failed(id, refused)
                                                              : ConnectionState::connected(id));
        co_return;
    };
    runTask(work->refreshAllServersAfterWake());
    EXPECT_EQ(passes.calls, QStringList({"refresh", "sample:Alpha@0", "refresh", "sample:B@0"}));
    // One failure gives a readable sentence and a structured event line; B's successful refresh
    // adds neither.
    EXPECT_EQ(logMessages(log, QStringLiteral("wake-refresh")),
              QStringList({"Post-wake refresh of Alpha failed: Login refused.",
                           "PLT-EVENT|wake_refresh_failed|wake-refresh|{\"category\":"
                           "\"authenticationFailed\",\"server\":\"Alpha\"}"}));
}

// A wake step that waits for the test; not a capturing coroutine, whose captures would go with
// the fake that holds it.
QCoro::Task<void> heldUntil(std::shared_ptr<QTimer> answer) {
    // The shared pointer is copied into the coroutine, which keeps the timer alive for as long as
    // the wait lasts.
    co_await TimerTimeout(*answer);
}

// Work destroyed while a wake refresh waits for its server does nothing more: no server is
// sampled and no later one refreshed.
TEST_F(BackgroundWorkTest, WorkDestroyedWhileAWakeRefreshWaitsDoesNothingMore) {
    const auto answer = std::make_shared<QTimer>();
    answer->setSingleShot(true);
    // Once started, the timer fires on the next turn of the event loop; until then the refresh
    // stays suspended.
    answer->setInterval(0);
    int refreshes = 0;
    passes.refresh = [&refreshes, answer](QUuid) {
        ++refreshes;
        return heldUntil(answer);
    };
    // The task runs as far as its first wait during this call, so A's refresh has already been
    // counted on the next line.
    QCoro::Task<void> waking = work->refreshAllServersAfterWake();
    ASSERT_EQ(refreshes, 1);
    // The test still holds the waiting task, so it resumes after the work is gone and must notice
    // that.
    work.reset();
    answer->start();
    // The task also has to finish, not hang, once its wait is answered.
    ASSERT_TRUE(waitUntil([&] { return waking.isReady(); }));
    // Going on would have made B's refresh the second one.
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(passes.callsTo(QStringLiteral("sample")).isEmpty());
}

} // namespace background_work_test
