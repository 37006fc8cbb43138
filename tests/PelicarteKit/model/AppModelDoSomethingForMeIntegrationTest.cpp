#include "PelicarteKit/model/AppModel.h"
#include "PublishingAppModel.h"
#include "RecordingNotifications.h"
#include "SessionEntries.h"

#include "PelicarteKit/model/DoSomethingForMe.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/StandInAgent.h"
#include "support/model/ModelOverSshd.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_do_something_for_me_integration_test {

// The standing assistant on a real sshd and tmux, its launcher "kc" starting the stand-in agent.
class DoSomethingForMeIntegration : public ModelOverSshd {
protected:
    // This hides the base's function of the same name, so the base is called by hand, and first:
    // installing the agent needs the server to exist.
    static void SetUpTestSuite() {
        SshServerSuite::SetUpTestSuite();
        StandInAgent(*server).install({QStringLiteral("claude")});
    }
    void SetUp() override {
        ModelOverSshd::SetUp();
        fixture.dependencies.notifications = notifications;
        fixture.useWallClock();
        useOutsideStoreConnections();
        model = &makeModel();
        // The model begins with one empty workspace, marked active; the assistant's session should
        // be filed there.
        model->workspaceList().workspaces.set({filing});
        model->workspaceList().activeWorkspaceId.set(filing.id);
        // The mark that submitted() cuts at: if the record already holds 2 entries, a test's own
        // first one is entry 2 there and entry 0 in submitted().
        earlier = agents.submitted(QStringLiteral("Do Something For Me")).size();
    }
    // What the assistant took since the test began: its record outlives the tmux server.
    QList<QByteArray> submitted() const {
        return agents.submitted(QStringLiteral("Do Something For Me")).mid(earlier);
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
    EXPECT_EQ(first, (DoSomethingForMeResult{DoSomethingForMeResult::Kind::ok,
                                             QStringLiteral("Box"),
                                             QStringLiteral("Do Something For Me"),
                                             true,
                                             {}}));
    const DoSomethingForMeResult second =
        runTask(model->doSomethingForMe().runDoSomethingForMe(QStringLiteral("and a taxi")));
    EXPECT_EQ(second.kind, DoSomethingForMeResult::Kind::ok);
    EXPECT_FALSE(second.firstLaunch);
    // The blanks around the first request are gone, and the primer stands before that one only.
    EXPECT_EQ(
        submitted(),
        (QList<QByteArray>{(DoSomethingForMe::doSomethingForMePrimer() + "book a table").toUtf8(),
                           QByteArray("and a taxi")}));

    const QList<WorkspaceItem> filed = model->workspaceList().workspaces.get().at(0).items;
    // Two requests leave one item, not one each; the assertion also guards the at(0) calls below.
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
    PaneTail working;
    // Session name, socket and, further down, box.id are the three parts of the task's watch key.
    working.sessionName = QStringLiteral("Do Something For Me");
    working.socketName = QStringLiteral("kc");
    working.tail = agentScreen(QStringLiteral("claude-busy"));
    working.currentCommand = QStringLiteral("claude");
    model->statusSampling().applyPaneTails({working}, box.id);
    // Reads the memory afresh on each call, so it can serve as a condition to wait on.
    const auto sawWork = [&] {
        return model->doSomethingForMe().doSomethingForMeWatcherMemory().sawBusySinceArm;
    };
    // Without this the last wait would pass at once, even if the reply never armed the watch
    // again.
    ASSERT_TRUE(sawWork());
    model->sendDoSomethingForMeReply(QStringLiteral("  for two \n"));
    EXPECT_TRUE(StandInAgent::waitUntil([&] { return submitted().size() == 2; }));
    EXPECT_EQ(submitted().value(1), QByteArray("for two"));
    EXPECT_TRUE(StandInAgent::waitUntil([&] { return !sawWork(); }));
}

TEST_F(DoSomethingForMeIntegration, AReplyThatCannotBeSentIsToldInTheTasksNotice) {
    ASSERT_EQ(
        runTask(model->doSomethingForMe().runDoSomethingForMe(QStringLiteral("book a table"))).kind,
        DoSomethingForMeResult::Kind::ok);
    // A reply of blanks only is dropped: after the events have run, the record still holds just
    // the first request.
    model->sendDoSomethingForMeReply(QStringLiteral(" \n "));
    QCoreApplication::processEvents();
    EXPECT_EQ(submitted().size(), 1);

    // The task's server is no longer saved: the reply goes nowhere.
    saveServers(model->savedServers(), {});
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
    // Still the one request: neither the blank reply nor this one reached the agent.
    EXPECT_EQ(submitted().size(), 1);
}

} // namespace app_model_do_something_for_me_integration_test
