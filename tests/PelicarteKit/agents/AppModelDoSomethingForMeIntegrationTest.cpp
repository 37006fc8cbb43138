#include "../model/PublicationRecorder.h"
#include "../model/RecordingNotifications.h"
#include "../model/SessionEntries.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/agents/DoSomethingForMe.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/StandInAgent.h"
#include "support/model/ListedSessions.h"
#include "support/model/ModelOverSshd.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_do_something_for_me_integration_test {

// The standing assistant on a real sshd and tmux, its launcher "kc" starting the stand-in agent.
class DoSomethingForMeIntegration : public ModelOverSshd {
protected:
    static void SetUpTestSuite() {
        // The base comes first because the agent is installed on the server it brings up; the
        // install then serves the whole suite.
        SshServerSuite::SetUpTestSuite();
        StandInAgent(*server).install({QStringLiteral("claude")});
    }
    void SetUp() override {
        ModelOverSshd::SetUp();
        // The recorder, the wall clock and the outside connections are set up before makeModel, so
        // that the model is built with them.
        fixture.dependencies.notifications = notifications;
        fixture.useWallClock();
        useOutsideStoreConnections();
        model = &makeModel();
        model->workspaceListService().replaceWorkspaces({filing});
        // The first request files its session in the active workspace, so an empty one is made
        // active here and a test can expect exactly one item in it.
        model->workspaceListService().setActiveWorkspace(filing.id);
        // Taken last, as the baseline that submitted() skips: with three submissions left by
        // earlier tests, mid(3) begins at this test's first one.
        earlier = agents.submitted(QStringLiteral("Do Something For Me")).size();
    }
    // What the assistant took since the test began: its record outlives the tmux server.
    QList<QByteArray> submitted() const {
        return agents.submitted(QStringLiteral("Do Something For Me")).mid(earlier);
    }

    // The assistant's pane showing one of the captured screens.
    static PaneTail taskScreen(const char* fixture,
                               const QString& session = QStringLiteral("Do Something For Me")) {
        // The default session name stands for the assistant's own pane; another name gives a sweep
        // in which the server has rows but the task is absent.
        PaneTail pane;
        pane.sessionName = session;
        pane.socketName = QStringLiteral("kc");
        pane.tail = agentScreen(QString::fromLatin1(fixture));
        pane.currentCommand = QStringLiteral("claude");
        return pane;
    }
    bool watching() const {
        return model->doSomethingForMe().doSomethingForMeWatchKey().has_value();
    }

    StandInAgent agents{*server};
    std::shared_ptr<RecordingNotifications> notifications =
        std::make_shared<RecordingNotifications>();
    AppModel* model = nullptr;
    Workspace filing = workspace(QStringLiteral("Main"), {});
    qsizetype earlier = 0;
};

TEST_F(DoSomethingForMeIntegration, TheFirstRequestPrimesAndFilesTheSecondGoesAlone) {
    const DoSomethingForMeResult first =
        runTask(model->doSomethingForMe().runDoSomethingForMe(QStringLiteral("  book a table \n")));
    // The true is firstLaunch: this request starts the session, while the second one finds it
    // running.
    EXPECT_EQ(first, (DoSomethingForMeResult{DoSomethingForMeResult::Kind::ok,
                                             QStringLiteral("Box"),
                                             QStringLiteral("Do Something For Me"),
                                             true,
                                             {}}));
    const DoSomethingForMeResult second =
        runTask(model->doSomethingForMe().runDoSomethingForMe(QStringLiteral("and a taxi")));
    EXPECT_EQ(second.kind, DoSomethingForMeResult::Kind::ok);
    EXPECT_FALSE(second.firstLaunch);
    // The primer precedes the text of the request that launches the session and is left out of the
    // next. The padding around the first text is trimmed before the two are joined, so the
    // primer's closing break is followed directly by "book a table".
    EXPECT_EQ(
        submitted(),
        (QList<QByteArray>{(DoSomethingForMe::doSomethingForMePrimer() + "book a table").toUtf8(),
                           QByteArray("and a taxi")}));

    const QList<WorkspaceItem> filed = model->workspaceList().workspaces().get().at(0).items;
    ASSERT_EQ(filed.size(), 1);
    EXPECT_EQ(filed.at(0).tmuxSessionName, QStringLiteral("Do Something For Me"));
    EXPECT_EQ(filed.at(0).socketName, QStringLiteral("kc"));
    EXPECT_EQ(
        model->doSomethingForMe().doSomethingForMeWatchKey(),
        (SessionStateKey{box.id, QStringLiteral("Do Something For Me"), QStringLiteral("kc")}));
    EXPECT_TRUE(model->doSomethingForMe().doSomethingForMeWatcherMemory().armed);
}

TEST_F(DoSomethingForMeIntegration, AReplyReachesTheTaskAndWatchesItAgain) {
    ASSERT_EQ(
        runTask(model->doSomethingForMe().runDoSomethingForMe(QStringLiteral("book a table"))).kind,
        DoSomethingForMeResult::Kind::ok);
    // A sample of the task at work reaches the watch; the reply arms it afresh.
    model->statusSamplingService().applyPaneTails({taskScreen("claude-busy")}, box.id);
    const auto sawWork = [&] {
        return model->doSomethingForMe().doSomethingForMeWatcherMemory().sawBusySinceArm;
    };
    // Without this check the last wait would pass at once if the busy sample had never reached the
    // watch, since the flag would be false all along.
    ASSERT_TRUE(sawWork());
    model->sendDoSomethingForMeReply(QStringLiteral("  for two \n"));
    // The reply is not awaited by its caller, so both its arrival and the fresh arming have to be
    // polled for.
    EXPECT_TRUE(StandInAgent::waitUntil([&] { return submitted().size() == 2; }));
    EXPECT_EQ(submitted().value(1), QByteArray("for two"));
    EXPECT_TRUE(StandInAgent::waitUntil([&] { return !sawWork(); }));
}

TEST_F(DoSomethingForMeIntegration, TheWatchTellsTheFinishAndEndsOnceTheSessionIsGone) {
    ASSERT_EQ(
        runTask(model->doSomethingForMe().runDoSomethingForMe(QStringLiteral("book a table"))).kind,
        DoSomethingForMeResult::Kind::ok);
    StatusSampling& sampling = model->statusSamplingService();
    sampling.applyPaneTails({taskScreen("claude-busy")}, box.id);
    sampling.applyPaneTails({taskScreen("claude-ready-after-turn")}, box.id);
    ASSERT_EQ(notifications->posted.size(), 1);
    EXPECT_EQ(notifications->posted.at(0).title, QStringLiteral("Your task finished"));
    EXPECT_EQ(notifications->posted.at(0).identifier, QStringLiteral("plb.dsfm.notification"));

    // One sweep without the task is tolerated, and one with it starts the count again.
    const PaneTail other = taskScreen("claude-busy", QStringLiteral("other"));
    // The misses count 1, back to 0, then 1, so the watch survives all three sweeps. The next
    // sweep without the task is the second in a row and ends it.
    for (const QList<PaneTail>& rows :
         {QList<PaneTail>{other}, {taskScreen("claude-busy")}, {other}}) {
        sampling.applyPaneTails(rows, box.id);
        EXPECT_TRUE(watching());
    }
    sampling.applyPaneTails({other}, box.id);
    EXPECT_FALSE(watching());
    EXPECT_FALSE(model->doSomethingForMe().doSomethingForMeWatcherMemory().armed);
    EXPECT_EQ(notifications->removed, QStringList{QStringLiteral("plb.dsfm.notification")});

    // A sweep without rows ends it at once when the server no longer lists the session.
    ASSERT_EQ(
        runTask(model->doSomethingForMe().runDoSomethingForMe(QStringLiteral("and a taxi"))).kind,
        DoSomethingForMeResult::Kind::ok);
    // An empty sweep says nothing about the task by itself, so the session directory decides: the
    // watch stays while the session is listed there and ends on the first empty sweep after the
    // listing is emptied.
    sampling.applyPaneTails({}, box.id);
    EXPECT_TRUE(watching()) << "the session is listed";
    pelicarte::testing::listSessions(model->sessionDirectoryService(), {{box.id, {}}});
    sampling.applyPaneTails({}, box.id);
    EXPECT_FALSE(watching());
}

TEST_F(DoSomethingForMeIntegration, AReplyThatCannotBeSentIsToldInTheTasksNotice) {
    ASSERT_EQ(
        runTask(model->doSomethingForMe().runDoSomethingForMe(QStringLiteral("book a table"))).kind,
        DoSomethingForMeResult::Kind::ok);
    model->sendDoSomethingForMeReply(QStringLiteral(" \n "));
    // Gives a wrongly started send the chance to run before the count is read; the one submission
    // is the opening request.
    QCoreApplication::processEvents();
    EXPECT_EQ(submitted().size(), 1);

    // The task's server is no longer saved: the reply goes nowhere.
    saveServers(model->savedServersService(), {});
    model->sendDoSomethingForMeReply(QStringLiteral("  yes "));
    ASSERT_TRUE(StandInAgent::waitUntil([&] { return !notifications->posted.isEmpty(); }));
    ASSERT_EQ(notifications->posted.size(), 1);
    const SystemNotification& told = notifications->posted.at(0);
    EXPECT_EQ(told.title, QStringLiteral("Couldn\u2019t send your reply"));
    EXPECT_EQ(told.body, QStringLiteral("Your message didn\u2019t reach the task \u2014 check the "
                                        "connection and try again."));
    EXPECT_EQ(told.identifier, QStringLiteral("plb.dsfm.notification"));
    EXPECT_EQ(told.categoryIdentifier, QStringLiteral("plb.dsfm"));
    EXPECT_EQ(told.userInfo.value(QStringLiteral("plb.sessionName")),
              QStringLiteral("Do Something For Me"));
    EXPECT_EQ(submitted().size(), 1);
}

// A server without the launcher answered: the request fails with what is missing, and the
// server is not marked as one that could not be reached.
TEST_F(DoSomethingForMeIntegration, AMissingLauncherFailsTheRequestAndNotTheConnection) {
    const QString launcher = agents.home() + QStringLiteral("/bin/kc");
    // Renaming leaves the server reachable while the command cannot be found, which separates a
    // missing launcher from a failed connection.
    ASSERT_TRUE(QFile::rename(launcher, launcher + QStringLiteral(".off")));
    const DoSomethingForMeResult result =
        runTask(model->doSomethingForMe().runDoSomethingForMe(QStringLiteral("book a table")));
    // Put back before the checks, because the launcher was installed once for the whole suite and
    // other tests need it whatever happens here.
    QFile::rename(launcher + QStringLiteral(".off"), launcher);
    EXPECT_EQ(result.kind, DoSomethingForMeResult::Kind::failed);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("kc isn\u2019t set up on this server")))
        << result.message.toStdString();
    EXPECT_EQ(model->serverConnectionsService().connectionState().get(),
              ConnectionState::connected(box.id));
    EXPECT_TRUE(submitted().isEmpty());
}

} // namespace app_model_do_something_for_me_integration_test
