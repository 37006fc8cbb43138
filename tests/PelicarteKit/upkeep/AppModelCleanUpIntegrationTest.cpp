/*
 * Drives the contentless-session clean-up from a whole model down to tmux windows that really
 * close. A test starts shells over the loopback sshd, files them into one workspace, runs the
 * clean-up to its end and then compares what tmux still has with what the session directory lists
 * and what the workspace holds. The fixture's replacement pause records the length asked for but
 * sleeps a shorter time, so the record tells how many exits were tried. file() has to come before
 * cleanUp(), which works on the workspace filed last.
 */
#include "../model/SessionEntries.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/upkeep/SessionUpkeep.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/concurrency/TaskHandle.h"

#include "support/StandInAgent.h"
#include "support/model/ModelOverSshd.h"
#include "support/model/SleepingBy.h"

#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace {

// A 127.0.0.1 port that nothing listens on.
int cleanUpClosedPort() {
    // The system picks a free port, and probe gives it up when it is destroyed on return, so a
    // connection to that number is then refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// The clean-up against the loopback sshd and real shells in tmux; the pauses after each exit
// are real but shorter than the model's 0.7 s.
class CleanUpIntegration : public ModelOverSshd {
protected:
    static void SetUpTestSuite() {
        SshServerSuite::SetUpTestSuite();
        StandInAgent(*server).install({QStringLiteral("claude")});
    }
    void SetUp() override {
        ModelOverSshd::SetUp();
        fixture.useWallClock();
        useOutsideStoreConnections();
        fixture.dependencies.commandPollingSleep =
            sleepingBy([this](quint64 ns, CancellationToken token) -> QCoro::Task<void> {
                // The length asked for is what the tests check; the time slept is realPauseMs,
                // which has to be long enough for a real shell to exit and its window to close.
                pauses.append(ns);
                // Cancelled before the sleep begins, so the run stops with its exit sent and
                // nothing after it.
                if (cancelAtFirstPause)
                    scope.cancellation().cancel();
                co_await cancellableSleep(std::chrono::milliseconds(realPauseMs), token);
            });
        // A second server, signing in as box does, whose port nothing listens on.
        dark.hostname = box.hostname;
        dark.port = cleanUpClosedPort();
        dark.username = box.username;
        dark.authMethod = box.authMethod;
        model = &fixture.make();
        saveServers(model->savedServersService(), {box, dark});
    }

    static QStringList liveSessions() {
        QStringList names = tmuxSessions();
        names.sort();
        return names;
    }
    QStringList listedNames() const {
        QStringList names;
        for (const TmuxSession& session :
             model->sessionDirectory().sessionsByServerId().get().value(box.id))
            names.append(session.name);
        names.sort();
        return names;
    }
    // Keeps the workspace's own order, and first() needs a workspace to be there, so file() must
    // have run.
    QStringList filedNames(const QUuid& serverId) const {
        QStringList names;
        for (const WorkspaceItem& each : model->workspaceList().workspaces().get().first().items)
            if (each.serverId == serverId)
                names.append(each.tmuxSessionName);
        return names;
    }
    void file(const QList<WorkspaceItem>& items) {
        target = workspace(QStringLiteral("Main"), items);
        model->workspaceListService().replaceWorkspaces({target});
    }
    void cleanUp() {
        runTask(model->sessionUpkeepService().cleanUpContentlessSessions(target.id, scope));
    }

    StandInAgent agents{*server};
    AppModel* model = nullptr;
    Server dark = namedServer(QStringLiteral("Dark"));
    Workspace target;
    AppModelTaskScope scope;
    QList<quint64> pauses;
    int realPauseMs = 300;
    bool cancelAtFirstPause = false;
};

TEST_F(CleanUpIntegration, UnusedShellsCloseAndEverythingElseStays) {
    tmux("tmux new-session -d -s fresh && tmux new-session -d -s twowin && "
         "tmux new-window -t '=twowin:' && tmux new-session -d -s output && "
         "tmux send-keys -t '=output:' 'echo built 3 targets' Enter && "
         "tmux new-session -d -s unreached");
    agents.start("agentran");
    agents.control("agentran", "claude-exited");
    // send-keys returns before the shell has acted; without the wait, output could still look
    // unused when it is captured.
    ASSERT_TRUE(StandInAgent::waitUntil(
        [] { return tmux("tmux capture-pane -p -t '=output:'").contains("built 3 targets"); }));
    // unreached really runs in the same tmux but is filed under dark, so its survival shows that
    // nothing reached it through that server.
    file({item(box.id, "fresh"), item(box.id, "output"), item(box.id, "twowin"),
          item(box.id, "agentran"), item(dark.id, "unreached")});
    cleanUp();

    EXPECT_EQ(liveSessions(), QStringList({"agentran", "output", "unreached"}));
    EXPECT_EQ(pauses, QList<quint64>(3, 700'000'000)) << "once for fresh, twice for twowin";
    // The refresh at the end took the closed sessions off the lists and the workspace.
    EXPECT_EQ(listedNames(), QStringList({"agentran", "output", "unreached"}));
    // Box lists the other server's session too (one tmux behind both), and files it.
    EXPECT_EQ(filedNames(box.id), QStringList({"output", "agentran", "unreached"}));
    EXPECT_EQ(filedNames(dark.id), QStringList{"unreached"});
    EXPECT_TRUE(model->workspaceList().bulkCleaningWorkspaceIds().get().isEmpty());
}

TEST_F(CleanUpIntegration, SeventyUnusedShellsLeaveTenForTheNextRun) {
    realPauseMs = 50;
    // Two-digit names, u10 to u79, sort as text in number order, which the sorted comparison below
    // relies on.
    tmux("for i in $(seq 10 79); do tmux new-session -d -s u$i; done");
    QList<WorkspaceItem> items;
    for (int i = 10; i < 80; ++i)
        items.append(item(box.id, QStringLiteral("u%1").arg(i)));
    file(items);
    cleanUp();

    EXPECT_EQ(pauses.size(), 60);
    ASSERT_TRUE(StandInAgent::waitUntil([] { return liveSessions().size() == 10; }))
        << liveSessions().join(' ').toStdString();
    QStringList rest;
    for (int i = 70; i < 80; ++i)
        rest.append(QStringLiteral("u%1").arg(i));
    EXPECT_EQ(liveSessions(), rest);
}

TEST_F(CleanUpIntegration, CancellingDuringAPauseRefreshesNoServer) {
    tmux("tmux new-session -d -s first && tmux new-session -d -s second");
    file({item(box.id, "first"), item(box.id, "second")});
    cancelAtFirstPause = true;
    cleanUp();

    EXPECT_EQ(pauses.size(), 1);
    // The exit went out before the pause was cut short, so first still closes, but in its own
    // time.
    ASSERT_TRUE(StandInAgent::waitUntil([] { return liveSessions() == QStringList{"second"}; }));
    // contains() tells a server that was not listed from one listed as empty, which listedNames()
    // would not.
    EXPECT_FALSE(model->sessionDirectory().sessionsByServerId().get().contains(box.id));
    // first stays filed although its session is gone, because the refresh that takes it off did
    // not run.
    EXPECT_EQ(filedNames(box.id), QStringList({"first", "second"}));
    EXPECT_TRUE(model->workspaceList().bulkCleaningWorkspaceIds().get().isEmpty());
}

} // namespace
