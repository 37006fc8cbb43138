#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/screens/mainwindow/RootView.h"
#include "PelicarteKit/screens/sidebar/SidebarView.h"
#include "PelicarteKit/screens/sidebar/WorkspaceSessionLine.h"
#include "PelicarteKit/screens/sidebar/WorkspaceSidebarRow.h"
#include "PelicarteKit/screens/sidebar/WorkspacesSection.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"
#include <QFile>

#include "support/RunTask.h"
#include "support/StandInAgent.h"
#include "support/model/ModelOverSshd.h"

#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using testing::runTask;
using testing::StandInAgent;

// A workspace row over a model that reaches a real sshd and tmux, whose launcher starts the
// stand-in agent.
class SidebarWorkspacesIntegration : public testing::ModelOverSshd {
protected:
    void SetUp() override {
        // Must come before the install and the base SetUp, since anything they put under this home
        // would be deleted with it.
        QDir(server->keyUserHome()).removeRecursively();
        agents.install();
        ModelOverSshd::SetUp();
        fixture.useWallClock();
        useOutsideStoreConnections();
        model = &makeModel();
        model->preferencesAsking().replaceTerminalLaunchers({TerminalLauncher{
            QUuid::createUuid(), QStringLiteral("Claude"), QStringLiteral("kc")}});
        filing.id = QUuid::createUuid();
        filing.name = QStringLiteral("Filing");
        model->workspaceListService().replaceWorkspaces({filing});

        sidebar = std::make_unique<SidebarView>(RootView::sidebarServices(*model), bus, focus,
                                                SidebarView::Environment{});
        sidebar->resize(300, 600);
        sidebar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sidebar.get()));
        QTest::qWait(10);
    }
    void TearDown() override {
        // The sidebar was given the bus, the focus and the model's services, so it goes first,
        // while all of them still exist.
        sidebar.reset();
        endBackgroundWork();
        ModelOverSshd::TearDown();
    }

    // Returns nothing both when the row has no line yet and when its dot has no state, so callers
    // can poll it from the start.
    std::optional<AwaitingState> sampledDot() {
        runTask(model->sessionDiscoveryService().refreshSessions(box.id));
        runTask(model->sessionDiscoveryService().sampleSessionStatuses(box.id));
        QTest::qWait(10);
        const QList<WorkspaceSessionLine*> lines =
            sidebar->workspacesSection().row(filing.id)->lines();
        return lines.isEmpty() ? std::nullopt : lines[0]->content().dot.state;
    }

    StandInAgent agents{*server};
    AppModel* model = nullptr;
    Workspace filing;
    WindowEventBus bus;
    WindowFocus focus;
    std::unique_ptr<SidebarView> sidebar;
};

TEST_F(SidebarWorkspacesIntegration, AddTerminalHereFilesARealSessionAndItsDotFollowsTheAgent) {
    WorkspaceSidebarRow* const row = sidebar->workspacesSection().row(filing.id);
    ASSERT_NE(row, nullptr);
    sidebar->setWorkspaceExpanded(filing.id, true);
    QSignalSpy openedHere(&bus, &WindowEventBus::openSession);
    QTest::mouseClick(row->addTerminalButton(), Qt::LeftButton);
    // The flag drops when creation ends, whether or not it worked; the checks below tell which.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sidebar->creatingTerminal().get(); }, 60000));

    ASSERT_EQ(openedHere.size(), 1);
    const QString name = openedHere[0][0].value<SessionNavigationTarget>().sessionName;
    const QList<Workspace>& workspaces = model->workspaceList().workspaces().get();
    ASSERT_EQ(workspaces.size(), 1);
    ASSERT_EQ(workspaces[0].items.size(), 1);
    EXPECT_EQ(workspaces[0].items[0].tmuxSessionName, name);
    // The control file shows that the agent is running under this session name; only then can it
    // be told what to show.
    ASSERT_TRUE(StandInAgent::waitUntil([&] {
        return QFile::exists(agents.stateRoot() + "/" + name + "/control");
    })) << name.toStdString();

    // Each poll runs a whole refresh and sample, so the wait needs no background timer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sampledDot() == AwaitingState::agentReady; }, 30000));
    agents.control(name, "claude-permission");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return sampledDot() == AwaitingState::agentAwaitingDecision; }, 30000));
    focus.set(box.id, name, std::nullopt);
    // value(0) gives null for an empty list, which keeps the poll from indexing a row without
    // lines.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return row->lines().value(0) && row->lines()[0]->content().isCurrent; }));
}

} // namespace
} // namespace pelicarte
