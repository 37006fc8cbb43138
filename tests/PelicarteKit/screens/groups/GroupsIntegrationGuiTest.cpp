#include "PelicarteKit/background/BackgroundWork.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/screens/groups/CompactSpecialGroupsBar.h"
#include "PelicarteKit/screens/groups/PseudoWorkspaceEntryRow.h"
#include "PelicarteKit/screens/groups/PseudoWorkspaceRow.h"
#include "PelicarteKit/screens/groups/SessionSelectionModel.h"
#include "PelicarteKit/screens/mainwindow/RootView.h"
#include "PelicarteKit/screens/sidebar/SidebarView.h"
#include "PelicarteKit/screens/sidebar/SpecialGroupsSection.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"

#include "support/StandInAgent.h"
#include "support/model/ModelOverSshd.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using namespace std::chrono_literals;

// The groups of a sidebar over a model that samples a real sshd's tmux sessions, where the
// stand-in agents show the screens of each state.
class GroupsIntegration : public testing::ModelOverSshd {
protected:
    // The agents are installed once for the suite, which needs the server that the base set-up
    // starts.
    static void SetUpTestSuite() {
        SshServerSuite::SetUpTestSuite();
        testing::StandInAgent(*server).install();
    }
    // The clock and the store connections are set before the model is made.
    void SetUp() override {
        ModelOverSshd::SetUp();
        fixture.useWallClock();
        useOutsideStoreConnections();
        model = &makeModel();
    }
    // The sidebars stand on the model's services, so they go first. Background work ends next,
    // while the model it works for is still open, and only then is the model closed.
    void TearDown() override {
        sidebars.clear();
        endBackgroundWork();
        fixture.closeModel();
        ModelOverSshd::TearDown();
    }
    SidebarView& addSidebar(WindowEventBus& windowBus, WindowFocus& windowFocus) {
        SidebarView::Environment environment;
        environment.openWindow = [this](const SessionWindowKey& key) { opened.append(key); };
        sidebars.push_back(std::make_unique<SidebarView>(RootView::sidebarServices(*model),
                                                         windowBus, windowFocus, environment));
        sidebars.back()->resize(300, 700);
        sidebars.back()->show();
        // This must be an EXPECT, since an ASSERT returns without a value and cannot stand in a
        // function that returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sidebars.back().get()));
        return *sidebars.back();
    }
    static QStringList sessions() {
        // The closing "true" keeps the command's exit status at zero when tmux has no server to
        // list. Its error text is dropped, so that case gives an empty list.
        return QString::fromUtf8(server->runAsKeyUser(
                                     "tmux list-sessions -F '#{session_name}' 2>/dev/null; true"))
            .split('\n', Qt::SkipEmptyParts);
    }
    static QStringList chipTexts(const CompactSpecialGroupsBar& bar) {
        QStringList texts;
        for (const QPushButton* button : bar.shownChipButtons())
            texts << button->text();
        return texts;
    }

    testing::StandInAgent agents{*server};
    AppModel* model = nullptr;
    WindowEventBus bus;
    WindowFocus focus;
    std::vector<std::unique_ptr<SidebarView>> sidebars;
    QList<SessionWindowKey> opened;
};

TEST_F(GroupsIntegration, TheSampledAgentsFillTheChipsAndTheirTaps) {
    for (const QString name : {"decide-a", "decide-b", "ready", "busy"})
        agents.start(name);
    agents.control("decide-a", "claude-permission");
    agents.control("decide-b", "claude-permission");
    agents.control("ready", "claude-ready-after-turn");
    agents.control("busy", "busy");
    SidebarView& sidebar = addSidebar(bus, focus);
    CompactSpecialGroupsBar& bar = sidebar.compactGroups();
    // Sampling starts once the agents show their screens and the sidebar is up, so the chips have
    // to fill from later samples.
    fixture.backgroundWork().startStatusSampler(100ms);
    // The two permission prompts count under Attention. Waiting holds them and the ready agent, 2
    // + 1 = 3, and the busy one is alone in progress. A group with no sessions shows its name
    // without a number.
    const QStringList expected{"Attention  2", "Waiting  3", "In progress  1", "Broken",
                               "Detached"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return chipTexts(bar) == expected; }, 60000))
        << chipTexts(bar).join(" | ").toStdString();

    QSignalSpy routes(&bus, &WindowEventBus::openSidebar);
    // Three taps give two routes: waiting goes to its summary, in progress to its group overview,
    // and the empty detached group sends nothing.
    bar.tapChip(PseudoWorkspaceKind::waitingForYou);
    QStringList waiting;
    for (const PseudoWorkspaceEntryRow* row : bar.entryRows())
        waiting << row->ref().sessionName;
    // The count is asserted first because the next check steps two places past the start of the
    // list.
    ASSERT_EQ(waiting.size(), 3);
    // The two permission prompts may come in either order, so they are compared as a set, but both
    // must stand before the ready session.
    EXPECT_EQ(QSet<QString>(waiting.cbegin(), waiting.cbegin() + 2),
              (QSet<QString>{"decide-a", "decide-b"}));
    EXPECT_EQ(waiting.last(), "ready");
    bar.tapChip(PseudoWorkspaceKind::inProgress);
    bar.tapChip(PseudoWorkspaceKind::detachedConversations);
    ASSERT_EQ(routes.size(), 2);
    EXPECT_EQ(WindowRequestInfo::selection(routes.at(0).at(0).toMap()),
              SidebarSelection::waitingForYouSummary());
    EXPECT_EQ(WindowRequestInfo::selection(routes.at(1).at(0).toMap()),
              SidebarSelection::groupOverview(PseudoWorkspaceKind::inProgress));
}

TEST_F(GroupsIntegration, AFavoriteReconnectsOnceWhileItsReconnectRunsInAnyWindow) {
    // Neither name has a tmux session on the server, so both favorites show as disconnected.
    showStarred(
        fixture,
        {StarredSession{box.id, "gone", std::nullopt, QDateTime::currentDateTimeUtc()},
         StarredSession{box.id, "gone-too", std::nullopt, QDateTime::currentDateTimeUtc()}});
    WindowEventBus otherBus;
    WindowFocus otherFocus;
    SidebarView& here = addSidebar(bus, focus);
    SidebarView& there = addSidebar(otherBus, otherFocus);
    // The section is refreshed before the search, so a favorite changed since the last look is
    // found under its present name. The result is null when no starred row has that name.
    const auto favoriteRow = [](SidebarView& sidebar, const QString& name) {
        sidebar.specialGroups().refresh();
        for (PseudoWorkspaceEntryRow* row :
             sidebar.specialGroups().groupRow(PseudoWorkspaceKind::starred)->rows())
            if (row->ref().sessionName == name)
                return row;
        // A lambda with no stated return type needs the same type from each return, so the null is
        // cast to the row's pointer type.
        return static_cast<PseudoWorkspaceEntryRow*>(nullptr);
    };
    PseudoWorkspaceEntryRow* const mine = favoriteRow(here, "gone");
    PseudoWorkspaceEntryRow* const theirs = favoriteRow(there, "gone");
    ASSERT_TRUE(mine && theirs);
    ASSERT_TRUE(mine->isDisconnectedFavorite());
    QSignalSpy openedHere(&bus, &WindowEventBus::openSession);
    QSignalSpy openedThere(&otherBus, &WindowEventBus::openSession);

    // A Ctrl-click reconnects into this window; the other window's row, pressed meanwhile, and
    // a second press here start nothing.
    mine->singleClick(Qt::ControlModifier);
    theirs->activatePrimaryAction();
    mine->activatePrimaryAction();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !openedHere.isEmpty(); }, 60000));
    // The extra second gives a wrongly started second reconnect time to arrive before the counts
    // are read.
    QTest::qWait(1000);
    EXPECT_EQ(openedHere.size(), 1);
    EXPECT_TRUE(openedThere.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    const auto target = openedHere.at(0).at(0).value<SessionNavigationTarget>();
    // Exactly one session on the server shows that the three presses created one between them. The
    // star has moved to that session, and the old name is no longer starred.
    EXPECT_EQ(sessions(), QStringList{target.sessionName});
    EXPECT_TRUE(fixture.favorites().isStarred(box.id, target.sessionName, target.socketName));
    EXPECT_FALSE(fixture.favorites().isStarred(box.id, "gone", std::nullopt));

    // A double click reconnects into a window of its own.
    PseudoWorkspaceEntryRow* const other = favoriteRow(here, "gone-too");
    ASSERT_TRUE(other);
    other->doubleClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 60000));
    // The first window's bus still holds its single open, so this reconnect went only to the new
    // window. The server now has two sessions, one for each favorite.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(openedHere.size(), 1);
    EXPECT_EQ(opened.first().title, std::nullopt);
    EXPECT_TRUE(sessions().contains(opened.first().sessionName));
    EXPECT_EQ(sessions().size(), 2);
}

} // namespace
} // namespace pelicarte
