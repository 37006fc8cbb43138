/*
 * Checks which shells the clean-up closes, in what order and when it stops, without a server or
 * real time. CleanUpShells answers the tmux commands from a table of windows, ScriptedServer
 * carries the commands to it and counts connections, and the pause returns at once after noting
 * its length and the workspaces flagged as being cleaned. The upkeep under test is built by hand
 * from the model's features so that its refreshes go to a recorder, which leaves the workspace
 * unchanged after a run. Tests fill shells.sessions and call file() before cleanUp().
 */
#include "../model/PublicationRecorder.h"
#include "../model/ScriptedServer.h"
#include "../model/SessionEntries.h"

#include "PelicarteKit/account/GatewayClients.h"
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/background/SessionRefreshing.h"
#include "PelicarteKit/delivery/AgentDelivery.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/upkeep/SessionUpkeep.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "support/model/SleepingBy.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace {

// The clean-up's server refreshes, only recorded.
class RecordingRefreshes : public SessionRefreshing {
public:
    QCoro::Task<void> refreshSessions(QUuid serverId, AppModelTaskScope) override {
        refreshed.append(serverId);
        co_return;
    }
    QCoro::Task<void> sampleSessionStatuses(QUuid, AppModelTaskScope) override { co_return; }
    QCoro::Task<void> refreshAllDeputyDirectories() override { co_return; }
    QList<QUuid> refreshed;
};

// Shells in tmux as the clean-up sees them: each session's panes show a text until an exit
// closes its current window; a session without windows is gone and its capture fails.
struct CleanUpShells {
    // windows holds the screen text of each open window, the current one first.
    struct Session {
        QStringList windows;
        bool captureFails = false;
    };
    QHash<QString, Session> sessions;
    // Names in the order the exits arrived, so a session with two windows closed appears twice.
    QStringList exits;

    // Compares against the commands TmuxCommands builds, arguments included, so a clean-up that
    // captured with other arguments would get the empty reply at the end instead of a screen.
    ScriptedReply answer(const QString& command) {
        for (auto it = sessions.begin(); it != sessions.end(); ++it) {
            const QString& name = it.key();
            Session& session = it.value();
            const bool alive = !session.windows.isEmpty();
            if (command == TmuxCommands::capturePaneScrollbackPlain(name, std::nullopt, 50000))
                return alive && !session.captureFails
                           ? ScriptedReply::text(session.windows.first())
                           : ScriptedReply::error(SSHError::remoteCommandFailed(1, "no session"));
            if (command == TmuxCommands::sendKeys(name, std::nullopt, {"'exit'", "Enter"})) {
                exits.append(name);
                // The next capture then shows the window behind the closed one: two windows take
                // two exits, and after the second the session counts as gone.
                if (alive)
                    session.windows.removeFirst();
                return ScriptedReply::text({});
            }
            if (command == TmuxCommands::hasSession(name, std::nullopt))
                return ScriptedReply::text(alive ? "present\n" : "missing\n");
        }
        return ScriptedReply::text({});
    }
};

const QString cleanUpEmptyShell =
    QStringLiteral("Last login: Mon Jan  5 09:12:44 2026 from 10.0.0.2\n"
                   "dev@box:~$\n");

// A coroutine that starts running at the call and writes done at its end, so upkeep and done must
// outlive the returned task.
QCoro::Task<void> cleanUpAndMark(SessionUpkeep& upkeep, QUuid workspaceId, bool& done) {
    co_await upkeep.cleanUpContentlessSessions(workspaceId);
    done = true;
}

class CleanUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        scripted.install(fixture);
        scripted.reply = [this](const QString& command) { return shells.answer(command); };
        fixture.dependencies.commandPollingSleep =
            sleepingBy([this](quint64 ns, CancellationToken token) -> QCoro::Task<void> {
                // Counted before the comparison below, so cancelAtPause = 1 cancels in the first
                // pause.
                pauses.append(ns);
                // Read in the middle of a run, since the flag is cleared again by the time the
                // tests look.
                duringRun = model->workspaceList().bulkCleaningWorkspaceIds().get();
                if (pauses.size() == cancelAtPause)
                    cancellation.cancel();
                // Ends a cancelled pause with an exception at once, before the clean-up can look
                // at the session again.
                token.throwIfCancelled();
                co_return;
            });
        model = &fixture.make();
        // The model's features, and a refresh that is only recorded.
        upkeep = std::make_unique<SessionUpkeep>(
            SessionUpkeep::Sources{.discovery = refreshes,
                                   .directory = model->sessionDirectory(),
                                   .savedServers = model->savedServers(),
                                   .workspaces = model->workspaceList(),
                                   .workspacesAsking = model->workspaceListAsking(),
                                   .statusSampling = model->statusSampling(),
                                   .preferences = model->preferences(),
                                   .titles = model->sessionTitles(),
                                   .labels = model->sessionLabels(),
                                   .gatewaySession = fixture.dependencies.gatewaySession,
                                   .gateway = model->gatewayClients(),
                                   .connections = model->serverConnectionsService(),
                                   .delivery = model->agentDelivery(),
                                   .pause = *fixture.dependencies.commandPollingSleep});
        saveServers(model->savedServersService(), {box, spare});
    }

    void file(const QList<WorkspaceItem>& items) {
        target = workspace(QStringLiteral("Main"), items);
        model->workspaceListService().replaceWorkspaces({target});
    }
    void cleanUp() {
        // The token is the one the pause cancels, so a test can stop the run from inside it.
        runTask(upkeep->cleanUpContentlessSessions(
            target.id, AppModelTaskScope().withCancellation(cancellation)));
    }

    AppModelFixture fixture;
    ScriptedServer scripted;
    CleanUpShells shells;
    AppModel* model = nullptr;
    RecordingRefreshes refreshes;
    // Declared after the fixture and the refreshes it is built on, so it is destroyed before them.
    std::unique_ptr<SessionUpkeep> upkeep;
    Server box = namedServer(QStringLiteral("Box"));
    Server spare = namedServer(QStringLiteral("Spare"));
    Workspace target;
    CancellationToken cancellation;
    QList<quint64> pauses;
    QSet<QUuid> duringRun;
    // No count of pauses equals -1, so by default nothing is cancelled.
    qsizetype cancelAtPause = -1;
};

TEST_F(CleanUpTest, EachSessionComesToWhatItsScreensSay) {
    // The last lines look like an unused shell; what gives the agent away is further up in the
    // scrollback.
    const QString agentHistory =
        cleanUpEmptyShell + agentScreen("claude-exited", false) + cleanUpEmptyShell;
    shells.sessions = {
        {"gone", {{cleanUpEmptyShell}}},
        {"two", {{cleanUpEmptyShell, cleanUpEmptyShell}}},
        {"three", {{cleanUpEmptyShell, cleanUpEmptyShell, cleanUpEmptyShell}}},
        {"output",
         {{cleanUpEmptyShell + "total 12\ndrwxr-xr-x 2 dev dev 4096 src\n" + cleanUpEmptyShell}}},
        {"agent", {{agentHistory}}},
        {"unreadable", {{cleanUpEmptyShell}, true}},
        {"busy-after", {{cleanUpEmptyShell, cleanUpEmptyShell + "make: *** [all] Error 1\n"}}},
    };
    // gone is filed twice but gets one exit, and the order here, not the table's, is the order of
    // the exits.
    file({item(box.id, "gone"), item(box.id, "output"), item(box.id, "two"), item(box.id, "agent"),
          item(box.id, "three"), item(box.id, "unreadable"), item(box.id, "busy-after"),
          item(box.id, "gone")});
    cleanUp();

    // gone closes with one exit and two with two; three stops after two; busy-after stops once its
    // second window shows make's error. That is 1 + 2 + 2 + 1 = 6 exits, with one pause after
    // each.
    EXPECT_EQ(shells.exits, QStringList({"gone", "two", "two", "three", "three", "busy-after"}));
    EXPECT_EQ(pauses, QList<quint64>(6, 700'000'000));
    EXPECT_TRUE(shells.sessions["gone"].windows.isEmpty());
    EXPECT_TRUE(shells.sessions["two"].windows.isEmpty());
    EXPECT_EQ(shells.sessions["three"].windows.size(), 1) << "no third attempt";
    EXPECT_EQ(refreshes.refreshed, QList<QUuid>{box.id});
    // One connection serves the items of a server, including the session whose capture failed.
    EXPECT_EQ(scripted.connects, 1);
    EXPECT_EQ(scripted.closes, 1);
    EXPECT_EQ(duringRun, QSet<QUuid>{target.id});
    EXPECT_TRUE(model->workspaceList().bulkCleaningWorkspaceIds().get().isEmpty());
    EXPECT_EQ(model->workspaceList().workspaces().get(), QList<Workspace>{target})
        << "the refresh, not the run, takes the items away";
}

TEST_F(CleanUpTest, SixtyHandledSessionsEndTheRun) {
    QList<WorkspaceItem> items;
    // s0 to s59 are filed under box and s60 to s69 under spare, so the limit of 60 falls exactly
    // between the servers.
    for (int i = 0; i < 70; ++i) {
        const QString name = QStringLiteral("s%1").arg(i);
        shells.sessions.insert(name, {{cleanUpEmptyShell}});
        // The 60th handled session is the first server's last: the second is connected to and
        // closed again with nothing sent.
        items.append(item(i < 60 ? box.id : spare.id, name));
    }
    file(items);
    cleanUp();

    EXPECT_EQ(shells.exits.size(), 60);
    EXPECT_EQ(shells.exits.last(), "s59");
    EXPECT_EQ(scripted.sent("s60"), 0);
    EXPECT_EQ(scripted.connects, 2);
    EXPECT_EQ(scripted.closes, 2);
    // spare had no session handled, so it needs no refresh.
    EXPECT_EQ(refreshes.refreshed, QList<QUuid>{box.id});
    EXPECT_TRUE(model->workspaceList().bulkCleaningWorkspaceIds().get().isEmpty());
}

TEST_F(CleanUpTest, CancellingDuringAPauseRefreshesNothing) {
    shells.sessions = {{"a", {{cleanUpEmptyShell}}}, {"b", {{cleanUpEmptyShell}}}};
    file({item(box.id, "a"), item(box.id, "b")});
    cancelAtPause = 1;
    cleanUp();

    EXPECT_EQ(shells.exits, QStringList{"a"});
    // The check whether the session is still there comes after the pause, so the cancelled run
    // does not get to it.
    EXPECT_EQ(scripted.sent("has-session"), 0);
    EXPECT_TRUE(refreshes.refreshed.isEmpty());
    EXPECT_EQ(scripted.closes, 1);
    EXPECT_TRUE(model->workspaceList().bulkCleaningWorkspaceIds().get().isEmpty());
}

TEST_F(CleanUpTest, RunsThatCannotStartOrReachAServerChangeNothing) {
    QList<QSet<QUuid>> flags;
    model->workspaceList().bulkCleaningWorkspaceIds().subscribe(
        model, [&](const QSet<QUuid>& ids) { flags.append(ids); });

    // No such workspace.
    runTask(upkeep->cleanUpContentlessSessions(QUuid::createUuid()));
    // The one entry is the value handed over on subscribing; a run that finds no workspace adds
    // none.
    EXPECT_EQ(flags.size(), 1);

    // No items: the flag comes and goes, nothing connects.
    file({});
    cleanUp();
    EXPECT_EQ(flags.size(), 3);
    EXPECT_EQ(scripted.connects, 0);

    // A server no longer saved, and one that cannot be reached: nothing sent, nothing refreshed.
    shells.sessions = {{"a", {{cleanUpEmptyShell}}}};
    file({item(QUuid::createUuid(), "a"), item(box.id, "a")});
    scripted.connectFailure = std::make_exception_ptr(SSHError::unreachable("box", 22, "down"));
    cleanUp();
    // The attempt counted is box's; the unsaved server is passed over without one.
    EXPECT_EQ(scripted.connects, 1);
    EXPECT_TRUE(scripted.commands.isEmpty());
    EXPECT_TRUE(refreshes.refreshed.isEmpty());

    // A second start while a run of the workspace is going returns at once.
    scripted.connectFailure = nullptr;
    // Leaves the first run waiting for its capture, with the workspace flagged, while the second
    // is started.
    scripted.hold = [](const QString& command) { return command.contains("capture-pane"); };
    bool firstDone = false;
    auto first = cleanUpAndMark(*upkeep, target.id, firstDone);
    ManualSleeper::drain();
    ASSERT_TRUE(model->workspaceList().bulkCleaningWorkspaceIds().get().contains(target.id));
    const qsizetype flagWrites = flags.size();
    runTask(upkeep->cleanUpContentlessSessions(target.id));
    EXPECT_EQ(flags.size(), flagWrites);
    EXPECT_FALSE(firstDone);
    scripted.release();
    runTask(std::move(first));
    // One exit in total: the second start sent nothing of its own.
    EXPECT_EQ(shells.exits, QStringList{"a"});
    EXPECT_TRUE(model->workspaceList().bulkCleaningWorkspaceIds().get().isEmpty());
}

} // namespace
