/*
 * Puts a real sidebar widget on screen over an app model and checks what it draws, what it stores
 * and what it asks for. Tests change workspaces, sampled states and the window's session through
 * the model's services, or act with simulated mouse and keys, then let the event loop settle and
 * read rows, lines, menus and the stored list. The sidebar tests share one fixture, whose open()
 * must run before any helper that reads rows, since the sidebar pointer is null until then.
 * Navigation shows up as signals on the event bus, and requests for a session's own window as keys
 * in a list. Several tests count paint events to prove that a change redraws only the widgets it
 * concerns.
 */
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/creation/SessionCreation.h"
#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/icons/StatusDot.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/navigation/SessionDragPayload.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/groups/LastActiveText.h"
#include "PelicarteKit/screens/groups/PseudoWorkspaceEntryRow.h"
#include "PelicarteKit/screens/groups/PseudoWorkspaceRow.h"
#include "PelicarteKit/screens/mainwindow/RootView.h"
#include "PelicarteKit/screens/mainwindow/WaitingCardServices.h"
#include "PelicarteKit/screens/sessions/FavoriteMenus.h"
#include "PelicarteKit/screens/sessions/ManageTagsSheet.h"
#include "PelicarteKit/screens/sessions/NewTagSheet.h"
#include "PelicarteKit/screens/sidebar/SidebarView.h"
#include "PelicarteKit/screens/sidebar/SpecialGroupsSection.h"
#include "PelicarteKit/screens/sidebar/WorkspaceSessionLine.h"
#include "PelicarteKit/screens/sidebar/WorkspaceSidebarRow.h"
#include "PelicarteKit/screens/sidebar/WorkspacesSection.h"
#include "PelicarteKit/screens/waiting/WorkspaceOverviewView.h"
#include "PelicarteKit/screens/workspaces/WorkspaceOverviewCard.h"
#include "PelicarteKit/screens/workspaces/WorkspacesOverviewView.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/sessiongroups/SessionGroups.h"
#include "PelicarteKit/sessiongroups/views/SessionGroupInputs.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/dispatch/GatewayAddress.h"

#include "../../model/PublicationRecorder.h"
#include "fakes/FakeAIGateway.h"
#include "support/AccessibilityAudit.h"
#include "support/OnboardingScreenshots.h"
#include "support/PaintCount.h"
#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace pelicarte {
namespace {

using testing::namedServer;
using testing::saveServers;

// A menu as text: submenus as "> title", dividers as "--", disabled items in brackets.
QStringList workspaceMenuText(const QMenu& menu) {
    QStringList lines;
    for (const QAction* action : menu.actions()) {
        // The divider test comes first, then the submenu test. A submenu is written as "> title"
        // whether or not it is enabled, so brackets appear on plain commands only.
        if (action->isSeparator())
            lines << QStringLiteral("--");
        else if (action->menu())
            lines << "> " + action->text();
        else
            lines << (action->isEnabled() ? action->text() : "[" + action->text() + "]");
    }
    return lines;
}

// Looks at the menu's direct entries only, not inside submenus, and compares the whole caption
// exactly, case and ellipsis included. The first match wins, and null means there is no such
// entry.
QAction* workspaceMenuItem(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Gives an empty list both when the entry is missing and when it has no submenu, so a comparison
// with the expected titles fails readably instead of following a null pointer.
QStringList submenuTitles(const QMenu& menu, const QString& title) {
    const QAction* const entry = workspaceMenuItem(menu, title);
    return entry && entry->menu() ? workspaceMenuText(*entry->menu()) : QStringList{};
}

// Makes an item with a fresh id on each call. Two calls with the same server, name and socket
// therefore give two items for one session, which is how the tests file a session in several
// workspaces. The cached title stays unset unless a test fills it in.
WorkspaceItem filed(const QUuid& serverId, const QString& name,
                    std::optional<QString> socket = std::nullopt) {
    WorkspaceItem item;
    item.id = QUuid::createUuid();
    item.serverId = serverId;
    item.tmuxSessionName = name;
    item.socketName = std::move(socket);
    return item;
}

// The id is fresh, so tests keep the returned value and find the row or the stored workspace by
// it, even when two workspaces share a name. The sort index stays at its default, which makes
// these workspaces equal in rank unless a test sets it.
Workspace named(const QString& name, QList<WorkspaceItem> items = {}) {
    Workspace workspace;
    workspace.id = QUuid::createUuid();
    workspace.name = name;
    workspace.items = std::move(items);
    return workspace;
}

// Runs the event loop until a turn finds nothing to do: a change redraws on a later turn, and that
// redraw may ask for another, a chain that a fixed wait cuts short on a busy machine.
void settle() {
    QAbstractEventDispatcher* const loop = QAbstractEventDispatcher::instance();
    // processEvents() returns true as long as it handled something, so the loop ends at the first
    // idle turn. The limit of 1000 turns keeps a widget that goes on asking for redraws from
    // hanging the test.
    for (int turn = 0; turn < 1000 && loop->processEvents(QEventLoop::AllEvents); ++turn) {
    }
    // processEvents() called outside a running event loop leaves deferred deletions queued.
    // Sending them here makes widgets dropped with deleteLater() really go before a test looks at
    // what is left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Holds one model, one bus, one focus and one window for each test. The order of the members
// matters twice: the model reference is initialized from the fixture object above it, and the
// window is destroyed before the objects its sidebar refers to.
class SidebarWorkspacesGuiTest : public ::testing::Test {
protected:
    // Saves one default server before any sidebar exists, so sessions filed under its id belong to
    // a known server from the first draw.
    SidebarWorkspacesGuiTest() : model(fixture.make()) {
        server = namedServer("alpha");
        server.username = "dev";
        server.isDefault = true;
        saveServers(model.savedServersService(), {server});
    }

    // Builds the sidebar inside the window and returns once it is exposed and idle. Call it once
    // per test, because a widget takes only one layout. Workspaces stored before the call are part
    // of the first draw; those stored afterwards test an update.
    SidebarView& open() {
        SidebarView::Environment environment;
        // Records the request instead of opening anything, so a test can compare the exact key,
        // socket included, and the number of requests.
        environment.openWindow = [this](const SessionWindowKey& key) { opened.append(key); };
        // The window becomes the parent and owns the sidebar, so the raw pointer kept here needs
        // no delete.
        sidebar = new SidebarView(RootView::sidebarServices(model), bus, focus,
                                  std::move(environment), &window);
        auto* const layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(sidebar);
        window.resize(320, 720);
        window.show();
        // Until the window is exposed its widgets get no paint events, and the paint counts and
        // visibility checks in the tests would mean nothing.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
        return *sidebar;
    }

    // Replaces the whole stored list, not just the given workspaces, then waits until the rows
    // have followed. Tests that want the intermediate state, or that fill the list before the
    // sidebar is built, call replaceWorkspaces() themselves.
    void setWorkspaces(const QList<Workspace>& workspaces) {
        model.workspaceListService().replaceWorkspaces(workspaces);
        settle();
    }

    // Follows the sidebar pointer, so this and the row helpers built on it need open() to have
    // run.
    WorkspacesSection& section() const { return sidebar->workspacesSection(); }
    // Looks the row up by id at each call, so tests reach the right one after a rename or a change
    // of order.
    WorkspaceSidebarRow& row(const QUuid& id) const {
        WorkspaceSidebarRow* const found = section().row(id);
        EXPECT_NE(found, nullptr);
        return *found;
    }
    // Takes the names from the workspaces the rows hold, not from the model, so a row that was not
    // refreshed shows up with its old name or place.
    QStringList rowNames() const {
        QStringList names;
        for (const WorkspaceSidebarRow* each : section().rows())
            names << each->workspace().name;
        return names;
    }
    // Reads the model's list, to tell what was saved from what a row displays. An unknown id gives
    // an empty workspace with a null id, which the deletion test uses as proof that the workspace
    // is gone.
    const Workspace& stored(const QUuid& id) const {
        for (const Workspace& workspace : model.workspaceList().workspaces().get())
            if (workspace.id == id)
                return workspace;
        // Static, because the function returns a reference and the fallback has to outlive the
        // call.
        static const Workspace none;
        return none;
    }
    // Fills a new menu at each call. Entries are settled when a menu is filled, so a menu a test
    // already holds does not show a later change of state, while this one does.
    QStringList sessionMenu(WorkspaceSidebarRow& owner, const WorkspaceItem& item) {
        QMenu menu;
        owner.fillSessionMenu(menu, item);
        return workspaceMenuText(menu);
    }
    // Waits out the double-click interval that a single click waits for.
    static bool waitFor(const std::function<bool()>& condition) {
        // Returns as soon as the condition holds, so the limit of five seconds costs time only
        // when a test is about to fail.
        return QTest::qWaitFor(condition, 5000);
    }

    // Must stay above the model reference: members are initialized in the order they are declared,
    // and the constructor gets the model from this object.
    testing::AppModelFixture fixture;
    AppModel& model;
    // The saved server as the test knows it. Its id goes into the items, session keys and samples,
    // which have to agree on it to mean the same session.
    Server server;
    // Carries the sidebar's requests to navigate, refresh and recover. Tests put signal spies on
    // it instead of running a whole main window.
    WindowEventBus bus;
    // Says which session the window is showing. Setting it plays the part of the user switching
    // sessions; clearing it stands for a page being shown in the session's place.
    WindowFocus focus;
    // Declared after the model, the bus and the focus, so it is destroyed before them and takes
    // the sidebar along while everything the sidebar refers to is still alive.
    QWidget window;
    SidebarView* sidebar = nullptr;
    // The requested session windows in the order they were asked for. Repeats are kept, so the
    // size counts the requests.
    QList<SessionWindowKey> opened;
};

// Checks the choice of a name on its own first, then both buttons that add a workspace, from the
// click to the focused name field.
TEST_F(SidebarWorkspacesGuiTest, NewWorkspacesTakeTheFirstFreeUntitledNameAndStartRenaming) {
    SidebarView& view = open();
    struct Case {
        QStringList existing;
        QString expected;
    };
    QStringList all{"Untitled"};
    // Together with the plain name above, this takes "Untitled 2" to "Untitled 999". With all 999
    // names taken, the expected result is the plain "Untitled" again, a duplicate, rather than
    // "Untitled 1000".
    for (int n = 2; n <= 999; ++n)
        all << "Untitled " + QString::number(n);
    // The lowest free name wins, so a gap is filled: with only "Untitled 2" taken the answer is
    // "Untitled". Names count as taken only when they match exactly, so "untitled" does not block
    // "Untitled", and "Untitled 02" does not block "Untitled 2".
    const QList<Case> cases{
        {{}, "Untitled"},
        {{"Untitled", "Untitled 2"}, "Untitled 3"},
        {{"Untitled 2"}, "Untitled"},
        {{"untitled", "Untitled 02"}, "Untitled"},
        {{"Untitled", "Untitled 02"}, "Untitled 2"},
        {all, "Untitled"},
    };
    for (const Case& each : cases) {
        QList<Workspace> workspaces;
        for (const QString& name : each.existing)
            workspaces << named(name);
        // There is no settle() in this loop: the name has to come from the stored list at the
        // moment of the call, not from rows that may still show the previous case.
        model.workspaceListService().replaceWorkspaces(workspaces);
        // A failure is labelled with the names of its case, cut to 40 characters because the last
        // case has 999 of them.
        EXPECT_EQ(view.defaultNewWorkspaceName(), each.expected)
            << each.existing.join(", ").left(40).toStdString();
    }
    // Leaves one workspace with an unrelated name, so the first one added below is expected to be
    // the plain "Untitled".
    setWorkspaces({named("Zeta")});

    // Both ways of adding do the same: the new row opens, in rename, its field focused.
    window.activateWindow();
    // A widget in an inactive window does not report keyboard focus, so the focus checks below
    // need the window to be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    section().addButton()->click();
    // The click stores the new id at once, before the row has opened its name field. The value is
    // cleared when the row has taken over the rename.
    ASSERT_TRUE(view.pendingRenameWorkspaceId.has_value());
    // Copied before the wait, because the wait ends exactly when the pending id has been cleared.
    const QUuid first = *view.pendingRenameWorkspaceId;
    ASSERT_TRUE(waitFor([&] { return !view.pendingRenameWorkspaceId.has_value(); }));
    EXPECT_EQ(stored(first).name, "Untitled");
    EXPECT_EQ(model.workspaceList().activeWorkspaceId().get(), first);
    EXPECT_TRUE(view.workspaceExpanded(first));
    EXPECT_TRUE(row(first).isEditingName());
    // Editing and focus are checked apart: the field may get the focus on a later turn than the
    // one in which the row starts editing.
    ASSERT_TRUE(waitFor([&] { return row(first).nameField()->hasFocus(); }));
    EXPECT_EQ(row(first).nameField()->text(), "Untitled");
    testing::keepScreenshot(window.grab().toImage(), "sidebar-workspace-rename");

    // Escape ends the rename with the name unchanged. "Untitled" is therefore still taken, and the
    // next workspace has to become "Untitled 2".
    QTest::keyClick(row(first).nameField(), Qt::Key_Escape);
    section().addWorkspaceButton()->click();
    const QUuid second = *view.pendingRenameWorkspaceId;
    ASSERT_TRUE(waitFor([&] { return !view.pendingRenameWorkspaceId.has_value(); }));
    EXPECT_EQ(stored(second).name, "Untitled 2");
    EXPECT_TRUE(row(second).isEditingName());
    EXPECT_FALSE(row(first).isEditingName());
    // Adding the second workspace opens its row without closing the one opened for the first.
    EXPECT_TRUE(view.workspaceExpanded(first));
}

// Follows the order of the rows, the menu of the section header and the waiting badge through
// changes of focus, of the stored list and of the sampled states.
TEST_F(SidebarWorkspacesGuiTest, TheWindowsSessionLiftsItsFirstWorkspaceAndWaitingCountsOnce) {
    SidebarView& view = open();
    EXPECT_TRUE(section().emptyHint()->isVisible());
    {
        // Each check fills its own menu in its own scope, since the state of an entry is settled
        // when the menu is filled.
        QMenu menu;
        section().fillAllWorkspacesMenu(menu);
        // Without workspaces there is nowhere to sort sessions to, so the command is listed but
        // disabled.
        EXPECT_EQ(workspaceMenuText(menu), QStringList{"[Auto-categorize all sessions]"});
    }
    const WorkspaceItem shown = filed(server.id, "work");
    // zed and Alpha both file "work" on the same server, through two different items. Only the
    // stored order decides which of them is lifted.
    const Workspace zed = named("zed", {shown});
    const Workspace beta = named("beta");
    const Workspace alpha = named("Alpha", {filed(server.id, "work")});
    setWorkspaces({zed, beta, alpha});
    EXPECT_FALSE(section().emptyHint()->isVisible());
    // The stored order was zed, beta, Alpha. With no session shown in the window, the rows stand
    // in order of name.
    EXPECT_EQ(rowNames(), (QStringList{"Alpha", "beta", "zed"}));

    // Filed in zed and Alpha: only zed, first in stored order, is lifted.
    focus.set(server.id, "work", std::nullopt);
    settle();
    EXPECT_EQ(rowNames(), (QStringList{"zed", "Alpha", "beta"}));
    // A page or the settings shown in the session's place keep the order; another session moves
    // it.
    focus.clear();
    settle();
    EXPECT_EQ(rowNames(), (QStringList{"zed", "Alpha", "beta"}));
    // The socket is part of a session's identity. "work" on the socket "other" is filed in none of
    // the three workspaces, so nothing is lifted and the order by name returns.
    focus.set(server.id, "work", QStringLiteral("other"));
    settle();
    EXPECT_EQ(rowNames(), (QStringList{"Alpha", "beta", "zed"}));

    {
        QMenu menu;
        section().fillAllWorkspacesMenu(menu);
        EXPECT_EQ(workspaceMenuText(menu), QStringList{"Auto-categorize all sessions"});
    }
    // Sets the flag directly, with no sorting under way, so the busy caption can be checked
    // without a gateway.
    model.workspaceListService().noteCategorizingAll(true);
    {
        QMenu menu;
        section().fillAllWorkspacesMenu(menu);
        EXPECT_EQ(workspaceMenuText(menu), QStringList{"[Sorting sessions…]"});
    }
    // One workspace is left, and sorting needs another one to move sessions to. The command
    // therefore stays disabled even after the busy flag is taken back below.
    setWorkspaces({zed});
    model.workspaceListService().noteCategorizingAll(false);
    {
        QMenu menu;
        section().fillAllWorkspacesMenu(menu);
        EXPECT_EQ(workspaceMenuText(menu), QStringList{"[Auto-categorize all sessions]"});
    }

    // The badge is hidden, not shown with a zero, as long as no session needs attention.
    EXPECT_FALSE(section().waitingBadge()->isVisible());
    const SessionStateKey waiting{server.id, "work", std::nullopt};
    QHash<SessionStateKey, AwaitingState> states;
    states.insert(waiting, AwaitingState::agentReady);
    // "two" is filed in no workspace, while "work" is filed in zed. The states are set for both.
    states.insert({server.id, "two", std::nullopt}, AwaitingState::agentAwaitingDecision);
    testing::SampledValues(model.statusSamplingService()).states(states);
    settle();
    // The expected number comes from the same merge of the three groups that defines what needs
    // attention, so this test does not repeat the rules of each group. The check that it is above
    // zero keeps two empty results from passing as equal.
    const qsizetype needing =
        SessionGroups::orderedNeedingYou(model.sessionGroups().attentionNeededSessions(),
                                         model.sessionGroups().rateLimitedSessions(),
                                         model.sessionGroupsService().waitingForYouSessions())
            .size();
    ASSERT_GT(needing, 0);
    EXPECT_TRUE(section().waitingBadge()->isVisible());
    EXPECT_EQ(section().waitingBadge()->text(), QString::number(needing));
    // One session that is in both the attention and the rate limit group counts once: two entries
    // for "x" give a size of 1.
    EXPECT_EQ(SessionGroups::orderedNeedingYou({{server.id, "x", {}, {}, {}}},
                                               {{server.id, "x", {}, {}, {}}}, {})
                  .size(),
              1);

    // One spy takes the requests of all three buttons in the order of the clicks, so the index of
    // a request tells which button sent it.
    QSignalSpy routes(&bus, &WindowEventBus::openSidebar);
    section().waitingButton()->click();
    section().allWorkspacesButton()->click();
    section().performanceButton()->click();
    ASSERT_EQ(routes.size(), 3);
    EXPECT_EQ(WindowRequestInfo::selection(routes[0][0].toMap()),
              SidebarSelection::waitingForYouSummary());
    EXPECT_EQ(WindowRequestInfo::selection(routes[1][0].toMap()),
              SidebarSelection::allWorkspaces());
    EXPECT_EQ(WindowRequestInfo::selection(routes[2][0].toMap()), SidebarSelection::performance());
    (void)view;
}

// Both sessions start from the same busy screen. The second sample differs for "one" only, so any
// paint on the widgets of "two" comes from a redraw that was not needed.
TEST_F(SidebarWorkspacesGuiTest, ASampleOfOneSessionRedrawsOnlyThatSessionsLineAndDot) {
    WorkspaceItem one = filed(server.id, "one");
    WorkspaceItem two = filed(server.id, "two");
    one.cachedTitle = QStringLiteral("Build");
    two.cachedTitle = QStringLiteral("Docs");
    const Workspace a = named("A", {one});
    const Workspace b = named("B", {two});
    model.workspaceListService().replaceWorkspaces({a, b});
    SidebarView& view = open();
    view.setWorkspaceExpanded(a.id, true);
    view.setWorkspaceExpanded(b.id, true);
    // Builds a sample of a pane that looks like a busy agent. The footer is added at the end of
    // the screen, so two samples can differ in that one line alone.
    const auto pane = [](const QString& name, const QString& footer = {}) {
        PaneTail tail;
        tail.sessionName = name;
        tail.tail = testing::agentScreen(QStringLiteral("claude-busy")) + footer;
        tail.currentCommand = QStringLiteral("claude");
        return tail;
    };
    // The first sample brings both sessions to the busy state before any counting. Otherwise the
    // second one would also change the state, and with it the groups, not just the number of
    // subagents.
    model.statusSamplingService().applyPaneTails({pane("one"), pane("two")}, server.id);
    settle();
    ASSERT_EQ(row(a.id).lines().size(), 1);
    ASSERT_EQ(row(b.id).lines().size(), 1);
    WorkspaceSessionLine* const lines[] = {row(a.id).lines()[0], row(b.id).lines()[0]};
    // Two counters per session, the line at 2 * i and its dot at 2 * i + 1: 0 and 1 belong to
    // "one", 2 and 3 to "two".
    testing::PaintCount counts[4];
    for (int i = 0; i < 2; ++i) {
        lines[i]->installEventFilter(&counts[2 * i]);
        lines[i]->findChild<StatusDot*>()->installEventFilter(&counts[2 * i + 1]);
    }
    // Lets the paints that are still due happen before the counters are set to zero, so they are
    // not taken for a result of the second sample.
    settle();
    for (testing::PaintCount& count : counts)
        count.paints = 0;

    // Subagents change the dot of one session and none of the sidebar's groups, so nothing
    // moves.
    model.statusSamplingService().applyPaneTails(
        {pane("one", QStringLiteral("\nRunning 3 tasks")), pane("two")}, server.id);
    settle();
    // The 3 is read from the footer "Running 3 tasks". "two" was sampled again with its old screen
    // and has to stay at 0.
    EXPECT_EQ(lines[0]->content().dot.subagentCount, 3);
    // The paints of the sampled session's own line, counts[0], are left unchecked; its dot is the
    // part that has to be redrawn.
    EXPECT_GT(counts[1].paints, 0) << "the sampled session's dot was not redrawn";
    EXPECT_EQ(counts[2].paints, 0) << "the other session's line was redrawn";
    EXPECT_EQ(counts[3].paints, 0) << "the other session's dot was redrawn";
    EXPECT_EQ(lines[1]->content().dot.subagentCount, 0);
}

// The lines follow the workspace's sessions: a state change redraws its own line in place, and
// filing and unfiling move, add and drop lines while the others stay the same widgets.
TEST_F(SidebarWorkspacesGuiTest, AWorkspacesLinesFollowItsSessionsInPlace) {
    const QStringList names{"a", "b", "c", "d"};
    QList<WorkspaceItem> items;
    QHash<SessionStateKey, AwaitingState> states;
    for (const QString& name : names) {
        items.append(filed(server.id, name));
        // The title is the name in capitals, so a label taken from the title, "A", can be told
        // from one that falls back to the session name, "a".
        items.last().cachedTitle = name.toUpper();
        states.insert({server.id, name, std::nullopt}, AwaitingState::agentBusy);
    }
    Workspace workspace = named("A", items);
    model.workspaceListService().replaceWorkspaces({workspace});
    testing::SampledValues(model.statusSamplingService()).states(states);
    SidebarView& view = open();
    view.setWorkspaceExpanded(workspace.id, true);
    settle();
    // The pointers are kept to compare identity later: the same pointer in a new place means the
    // line was moved, not built again.
    const QList<WorkspaceSessionLine*> before = row(workspace.id).lines();
    ASSERT_EQ(before.size(), 4);
    // Sized once and not grown afterwards. The event filters and the list below hold addresses of
    // its elements, which a reallocation would leave dangling.
    std::vector<testing::PaintCount> counts(before.size());
    QList<testing::PaintCount*> all;
    for (qsizetype index = 0; index < before.size(); ++index) {
        before[index]->installEventFilter(&counts[index]);
        // The children report to the counter of their line, so a repaint of just the dot or a
        // label counts as a paint of the line.
        for (QWidget* const child : before[index]->findChildren<QWidget*>())
            child->installEventFilter(&counts[index]);
        all.append(&counts[index]);
    }
    // Waits until the opening draws are over. The counters are not reset by hand in this test, so
    // the checks for zero paints below rest on this call.
    ASSERT_TRUE(testing::paintsFallQuiet(all));

    // Changes one entry in the present states and leaves the other three alone, so the lines of
    // "a", "b" and "d" have no reason to be drawn again.
    testing::SampledValues(model.statusSamplingService()).changeStates([&](auto& changed) {
        changed.insert({server.id, "c", std::nullopt}, AwaitingState::agentReady);
    });
    settle();
    // Compares lists of pointers, so it fails when a line is replaced even if the new one looks
    // the same.
    EXPECT_EQ(row(workspace.id).lines(), before) << "a state change rebuilt lines";
    EXPECT_EQ(before[2]->content().dot.state, AwaitingState::agentReady);
    EXPECT_GT(counts[2].paints, 0) << "the changed session's line was not redrawn";
    for (const qsizetype other : {0, 1, 3})
        EXPECT_EQ(counts[other].paints, 0) << "line " << other << " was redrawn";

    // "d" moves first, "b" leaves, "e" comes in after "a".
    WorkspaceItem e = filed(server.id, "e");
    e.cachedTitle = QStringLiteral("E");
    // The new order is d, a, e, c. The items of the three that stay are the same objects as
    // before, ids included; only "e" is new.
    workspace.items = {items[3], items[0], e, items[2]};
    model.workspaceListService().replaceWorkspaces({workspace});
    settle();
    const QList<WorkspaceSessionLine*> after = row(workspace.id).lines();
    ASSERT_EQ(after.size(), 4);
    // Three widgets are expected in new places: "d" from 3 to 0, "a" from 0 to 1 and "c" from 2 to
    // 3. Place 2 belongs to the new line for "e", so there is no earlier pointer to compare it
    // with.
    EXPECT_EQ(after[0], before[3]);
    EXPECT_EQ(after[1], before[0]);
    EXPECT_EQ(after[3], before[2]);
    QStringList shown;
    for (const WorkspaceSessionLine* line : after)
        shown << line->content().label;
    EXPECT_EQ(shown, QStringList({"D", "A", "E", "C"}));
    // Moved widgets keep their old place in the focus chain unless it is set again. Starting at
    // the header, each step has to land on the next line shown: D, A, E, C.
    QWidget* walked = row(workspace.id).header();
    for (WorkspaceSessionLine* const line : after) {
        walked = walked->nextInFocusChain();
        EXPECT_EQ(walked, line) << "Tab does not walk the lines in the order shown";
    }
}

// While the pointer is over the sidebar's list a workspace's lines stay where they are, through a
// reorder, a session leaving and one coming; they follow the list once the pointer leaves.
TEST_F(SidebarWorkspacesGuiTest, AWorkspacesLinesKeepTheirPlacesUnderThePointer) {
    QList<WorkspaceItem> items;
    for (const QString& name : QStringList{"a", "b", "c", "d"}) {
        items.append(filed(server.id, name));
        items.last().cachedTitle = name.toUpper();
    }
    Workspace workspace = named("A", items);
    model.workspaceListService().replaceWorkspaces({workspace});
    SidebarView& view = open();
    view.setWorkspaceExpanded(workspace.id, true);
    settle();
    const QList<WorkspaceSessionLine*> before = row(workspace.id).lines();
    ASSERT_EQ(before.size(), 4);
    // Asks the row for its lines at each call, so the same check works before and after the
    // pointer leaves.
    const auto labels = [&] {
        QStringList shown;
        for (const WorkspaceSessionLine* line : row(workspace.id).lines())
            shown << line->content().label;
        return shown;
    };

    QWidget* const viewport = view.list()->viewport();
    const QPointF over(20, 20);
    // The event is sent straight to the viewport, so the test depends neither on where the real
    // pointer is nor on being able to move it.
    QEnterEvent enter(over, over, viewport->mapToGlobal(over));
    QApplication::sendEvent(viewport, &enter);
    WorkspaceItem e = filed(server.id, "e");
    e.cachedTitle = QStringLiteral("E");
    workspace.items = {items[3], items[0], e, items[2]};
    model.workspaceListService().replaceWorkspaces({workspace});
    settle();
    // The stored order is already d, a, e, c, but the row still holds the four old widgets in
    // their old places, and "e" is not shown yet.
    EXPECT_EQ(row(workspace.id).lines(), before);
    // The line of the session that left has only its name left to show.
    EXPECT_EQ(labels(), QStringList({"A", "b", "C", "D"}));

    // The leave event ends the hold. The change that was held back is applied then, without
    // another change to the list.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(viewport, &leave);
    settle();
    EXPECT_EQ(labels(), QStringList({"D", "A", "E", "C"}));
}

// With a hundred open workspaces, a sample of one session redraws only the line showing it: a row
// redrawn for another session's sample shows in its paints.
TEST_F(SidebarWorkspacesGuiTest, ASampleOfOneOfAHundredSessionsRefreshesOnlyItsRow) {
    QList<Workspace> workspaces;
    QList<PaneTail> tails;
    const auto pane = [](const QString& name, const QString& footer = {}) {
        PaneTail tail;
        tail.sessionName = name;
        tail.tail = testing::agentScreen(QStringLiteral("claude-busy")) + footer;
        tail.currentCommand = QStringLiteral("claude");
        return tail;
    };
    for (int index = 0; index < 100; ++index) {
        // Zero padding makes the order by name the same as the order by number, and lets the index
        // be read back from the name: 7 gives "s007" in "W007".
        const QString name = QStringLiteral("s%1").arg(index, 3, 10, QChar('0'));
        workspaces.append(
            named(QStringLiteral("W%1").arg(index, 3, 10, QChar('0')), {filed(server.id, name)}));
        tails.append(pane(name));
    }
    model.workspaceListService().replaceWorkspaces(workspaces);
    SidebarView& view = open();
    // The rows are all opened, so that each one has a session line that a careless refresh could
    // redraw.
    for (const Workspace& workspace : std::as_const(workspaces))
        view.setWorkspaceExpanded(workspace.id, true);
    model.statusSamplingService().applyPaneTails(tails, server.id);
    settle();
    const QList<WorkspaceSidebarRow*> rows = section().rows();
    ASSERT_EQ(rows.size(), 100);
    // As with the counters of the single workspace, the size is fixed before the addresses are
    // handed out.
    std::vector<testing::PaintCount> counts(rows.size());
    QList<testing::PaintCount*> all;
    for (qsizetype index = 0; index < rows.size(); ++index) {
        rows[index]->installEventFilter(&counts[index]);
        // A row and everything inside it share one counter, so it does not matter which part of
        // the row is redrawn.
        for (QWidget* const child : rows[index]->findChildren<QWidget*>())
            child->installEventFilter(&counts[index]);
        all.append(&counts[index]);
    }
    ASSERT_TRUE(testing::paintsFallQuiet(all));

    // The first row shown files the sampled session; subagents change its dot and no group.
    const QString sampled = rows[0]->workspace().items[0].tmuxSessionName;
    // Replaces the tail at the index read from the session's name: "s000" without its first letter
    // is "000", which is 0. The first row is the one to sample because a widget scrolled out of
    // view gets no paint event.
    tails[sampled.mid(1).toInt()] = pane(sampled, QStringLiteral("\nRunning 3 tasks"));
    // All hundred tails are applied again, 99 of them unchanged, so the work of telling which
    // session changed is left to the code under test.
    model.statusSamplingService().applyPaneTails(tails, server.id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counts[0].paints > 0; }, 5000))
        << "the sampled session's row was not refreshed";
    // That nothing happens cannot be waited for with a condition. The extra 100 ms give stray
    // repaints of other rows time to show up in the counters.
    QTest::qWait(100);
    int others = 0;
    // Starts at 1 because row 0 is the one that was meant to be redrawn.
    for (qsizetype index = 1; index < rows.size(); ++index)
        others += counts[index].paints;
    EXPECT_EQ(others, 0) << "rows filing other sessions were refreshed";
}

// A change to one workspace redraws that workspace's row; the rows of the others stay as drawn.
TEST_F(SidebarWorkspacesGuiTest, RenamingOneWorkspaceRedrawsOnlyItsRow) {
    const Workspace a = named("A", {filed(server.id, "one")});
    const Workspace b = named("B", {filed(server.id, "two")});
    model.workspaceListService().replaceWorkspaces({a, b});
    SidebarView& view = open();
    view.setWorkspaceExpanded(a.id, true);
    view.setWorkspaceExpanded(b.id, true);
    settle();
    ASSERT_EQ(row(a.id).lines().size(), 1);
    ASSERT_EQ(row(b.id).lines().size(), 1);
    testing::PaintCount counts[2];
    // Watches A's row widget and its session line, while the change is made to B. Both rows are
    // open, so both have a line that could be redrawn.
    row(a.id).installEventFilter(&counts[0]);
    row(a.id).lines()[0]->installEventFilter(&counts[1]);
    settle();
    for (testing::PaintCount& count : counts)
        count.paints = 0;

    // Renames through the service, as a change from elsewhere would, so no name field or focus
    // change in the sidebar adds paints of its own.
    model.workspaceListService().renameWorkspace(b.id, QStringLiteral("Bee"));
    settle();
    EXPECT_EQ(row(b.id).workspace().name, QStringLiteral("Bee"));
    EXPECT_EQ(counts[0].paints, 0) << "the other workspace's row was redrawn";
    EXPECT_EQ(counts[1].paints, 0) << "the other workspace's session line was redrawn";
}

// Covers the rules for which rows are open: rows opened by hand, rows opened for the window's
// session, and what happens when that session changes, is set again or goes away.
TEST_F(SidebarWorkspacesGuiTest, ExpansionFollowsTheWindowsSessionAndANewSidebarScrollsToTheTop) {
    const Workspace a = named("A", {filed(server.id, "one")});
    const Workspace b = named("B", {filed(server.id, "two")});
    // The filing matters for the steps below: "one" is in A and C, "two" in B alone, "three" in C
    // and D.
    const Workspace c = named("C", {filed(server.id, "three"), filed(server.id, "one")});
    const Workspace d = named("D", {filed(server.id, "three")});
    model.workspaceListService().replaceWorkspaces({a, b, c, d});
    // The fillers make the list longer than the window, since without overflow there is nothing to
    // scroll and the checks of the scroll position would prove little.
    for (int n = 0; n < 30; ++n) {
        QList<Workspace> list = model.workspaceList().workspaces().get();
        list.append(named("filler " + QString::number(n)));
        model.workspaceListService().replaceWorkspaces(list);
    }
    SidebarView& view = open();
    EXPECT_TRUE(view.expandedWorkspaces.isEmpty());
    // Scrolled away before the queued scroll runs, it comes back to the top.
    view.list()->verticalScrollBar()->setValue(200);
    // Only queues the scroll, which is why the position is waited for below instead of being read
    // right after the call.
    view.scrollSidebarToTop();
    // The anchor's top edge at the top of the list.
    const int top = view.topAnchor()->y();
    ASSERT_TRUE(waitFor([&] { return view.list()->verticalScrollBar()->value() == top; }));

    // Opening by hand adds to the set and closing removes just the one workspace. A and B are open
    // at the end of this block, so the first step has to close A.
    view.setWorkspaceExpanded(a.id, true);
    view.setWorkspaceExpanded(b.id, true);
    EXPECT_EQ(view.expandedWorkspaces, (QSet<QUuid>{a.id, b.id}));
    view.setWorkspaceExpanded(a.id, false);
    EXPECT_EQ(view.expandedWorkspaces, QSet<QUuid>{b.id});
    view.setWorkspaceExpanded(a.id, true);

    struct Step {
        QString session;
        QSet<QUuid> open;
    };
    const QList<Step> steps{
        {"two", {b.id}},         // switched away from hand-opened rows
        {"one", {a.id, c.id}},   // filed twice: both open
        {"three", {c.id, d.id}}, // same workspace C stays open
        {"nowhere", {}},         // filed nowhere: every row closes
        {"two", {b.id}},
    };
    // The expected set is compared as a whole, so a row left open from the step before fails as
    // clearly as one that did not open.
    for (const Step& step : steps) {
        focus.set(server.id, step.session, std::nullopt);
        ASSERT_TRUE(waitFor([&] { return view.expandedWorkspaces == step.open; }))
            << step.session.toStdString();
        // The button for adding a terminal belongs to an open row, so its visibility has to follow
        // the set for B at each step.
        EXPECT_EQ(row(b.id).addTerminalButton()->isVisible(), step.open.contains(b.id));
    }
    // The same session assigned again leaves a row opened by hand open.
    view.setWorkspaceExpanded(d.id, true);
    // The session is already "two", so nothing has changed and D, opened by hand, has to stay open
    // beside B.
    focus.set(server.id, "two", std::nullopt);
    // The expected result is that nothing changes, so there is no condition to wait for, only a
    // short time in which a wrong change could appear.
    QTest::qWait(50);
    EXPECT_EQ(view.expandedWorkspaces, (QSet<QUuid>{b.id, d.id}));
    // Closes D again, so that the next check starts from B alone.
    view.setWorkspaceExpanded(d.id, false);

    // The terminal going away leaves the rows and the scroll as they were.
    view.list()->verticalScrollBar()->setValue(100);
    // Read back instead of taken as 100, because a scroll bar clamps the value to its range.
    const int scrolled = view.list()->verticalScrollBar()->value();
    focus.clear();
    QTest::qWait(50);
    EXPECT_EQ(view.expandedWorkspaces, QSet<QUuid>{b.id});
    EXPECT_EQ(view.list()->verticalScrollBar()->value(), scrolled);

    // Coming on screen with a session shown opens its workspaces without scrolling.
    focus.set(server.id, "three", std::nullopt);
    settle();
    WindowFocus second;
    // Set before the second sidebar is built, so that one has to open the rows from the session it
    // starts with, not from a change of focus.
    second.set(server.id, "three", std::nullopt);
    // A second view on the same model and bus with a focus of its own. It has no parent and is
    // destroyed before the focus it refers to, being declared after it.
    SidebarView other(RootView::sidebarServices(model), bus, second, {});
    other.resize(300, 400);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    // No row was opened by hand in this view: C and D are open because both file "three".
    EXPECT_EQ(other.expandedWorkspaces, (QSet<QUuid>{c.id, d.id}));
}

// Goes through one line's state, tooltip and the ways to open it. The two items named "work" in
// Alpha differ only in their socket, so the checks also prove that the socket is part of the
// match.
TEST_F(SidebarWorkspacesGuiTest, SessionLinesHighlightTheCurrentSessionAndOpenAsClicked) {
    const WorkspaceItem current = filed(server.id, "work");
    const WorkspaceItem otherSocket = filed(server.id, "work", QStringLiteral("ci"));
    const Workspace alpha = named("Alpha", {current, otherSocket});
    const Workspace beta = named("beta", {filed(server.id, "work")});
    model.workspaceListService().replaceWorkspaces({alpha, beta});
    focus.set(server.id, "work", std::nullopt);
    SidebarView& view = open();
    // Alpha and beta both file the window's session, so both open without a call to expand them.
    ASSERT_TRUE(waitFor([&] { return view.expandedWorkspaces.size() == 2; }));
    settle();
    ASSERT_EQ(row(alpha.id).lines().size(), 2);
    // The focus has no socket. The first line matches it, the second, on "ci", does not, and the
    // same session in beta is highlighted as well.
    EXPECT_TRUE(row(alpha.id).lines()[0]->content().isCurrent);
    EXPECT_FALSE(row(alpha.id).lines()[1]->content().isCurrent);
    EXPECT_TRUE(row(beta.id).lines()[0]->content().isCurrent);
    EXPECT_TRUE(row(alpha.id).lines()[0]->titleLabel()->font().bold());
    EXPECT_EQ(row(alpha.id).countLabel()->text(), "2");
    // Without a last activity the tooltip is the label with the way to its own window.
    const QString hint = "\nDouble-click or Ctrl+click to open it in its own window";
    EXPECT_EQ(row(alpha.id).lines()[0]->toolTipText(),
              model.sessionLabels().displayLabel(current) + hint);
    // Nothing has been listed yet, so the target carries no title. After the listing below it
    // carries the label if that differs from the session name.
    EXPECT_FALSE(row(alpha.id).target(current).title.has_value());
    // With one it adds the time in words and as a date.
    TmuxSession listed;
    listed.name = "work";
    listed.title = QStringLiteral("Fixing the login page");
    // One day back gives a relative text that does not change while the test runs, unlike a time
    // of a few seconds ago.
    listed.lastActivityAt = QDateTime::currentDateTime().addDays(-1);
    pelicarte::testing::listSessions(model.sessionDirectoryService(), {{server.id, {listed}}});
    // The label is read again after the listing, because the listed title can change it.
    const QString label = model.sessionLabels().displayLabel(current);
    EXPECT_EQ(row(alpha.id).lines()[0]->toolTipText(),
              label + " — last active " +
                  LastActiveText::relative(*listed.lastActivityAt, QDateTime::currentDateTime()) +
                  " (" + LastActiveText::absolute(*listed.lastActivityAt) + ")" + hint);
    // A title is expected only when the label says more than the plain session name, so the check
    // applies to that case alone.
    if (label != "work") {
        EXPECT_EQ(row(alpha.id).target(current).title, label);
    }
    testing::keepScreenshot(window.grab().toImage(), "sidebar-workspace-rows");

    QSignalSpy sessions(&bus, &WindowEventBus::openSession);
    // The second line is the one on the socket "ci", so the socket in the signal proves that the
    // clicked line was opened and not its namesake.
    WorkspaceSessionLine* const line = row(alpha.id).lines()[1];
    // A click opens at once, without waiting for a second click.
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(20, 8));
    // Read directly after the click, without a wait, since a session line opens at once.
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions[0][0].value<SessionNavigationTarget>().socketName, QStringLiteral("ci"));
    EXPECT_TRUE(opened.isEmpty());

    // The key that the keyboard and the mouse both have to produce, with the socket of the clicked
    // line.
    const SessionWindowKey own{server.id, "work", QStringLiteral("ci"), std::nullopt};
    line->setFocus();
    // Ctrl+Return has to do the same as Ctrl+click: ask for the session's own window and leave
    // this window as it is.
    QTest::keyClick(line, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(opened, QList{own});
    QTest::mouseClick(line, Qt::LeftButton, Qt::ControlModifier, QPoint(20, 8));
    EXPECT_EQ(opened, QList({own, own}));
    // Still the one signal from the plain click. Asking for an own window does not also show the
    // session here.
    EXPECT_EQ(sessions.size(), 1);
    // A double click's first click shows the session here; the second opens its own window.
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(20, 8));
    QTest::mouseDClick(line, Qt::LeftButton, {}, QPoint(20, 8));
    QTest::mouseRelease(line, Qt::LeftButton, {}, QPoint(20, 8));
    // Waits longer than the double-click interval, so an action that was delayed by it would be
    // counted too.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    // The double click adds one window request, from two to three, and its first click adds one
    // signal on the bus, from one to two.
    EXPECT_EQ(opened, QList({own, own, own}));
    EXPECT_EQ(sessions.size(), 2);
    (void)view;
}

// Runs without the fixture, since the texts depend only on the two times and the default locale.
TEST(LastActiveTexts, NameTheTimeInFullUnitsWithNamedFormsAndAnAbbreviatedDate) {
    // Keeps the present default, which is put back at the end. The locale is shared by the whole
    // process, and tests that run later would otherwise see the changed one.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A fixed time makes the results independent of the clock and of the day on which the test
    // runs.
    const QDateTime now(QDate(2026, 12, 19), QTime(12, 0));
    struct Case {
        QDateTime then;
        QString text;
    };
    // The largest unit that fits at least once is used, and only its full count: 14 days are 2
    // weeks, and 800 days are 2 years, with the 70 days left over dropped. No difference and one
    // day have words of their own, "now" and "yesterday".
    for (const Case& each : QList<Case>{{now, "now"},
                                        {now.addSecs(-3 * 3600), "3 hours ago"},
                                        {now.addSecs(-5 * 60), "5 minutes ago"},
                                        {now.addDays(-1), "yesterday"},
                                        {now.addDays(-3), "3 days ago"},
                                        {now.addDays(-14), "2 weeks ago"},
                                        {now.addDays(-800), "2 years ago"}})
        EXPECT_EQ(LastActiveText::relative(each.then, now), each.text);
    // The first 12 characters are exactly the date, "Dec 19, 2026". The rest of the text, which
    // may depend on how the locale writes the time, is not compared.
    EXPECT_EQ(LastActiveText::absolute(now).left(12), "Dec 19, 2026");
    QLocale::setDefault(saved);
}

// In select mode a line ticks instead of opening. The test goes through single and range ticking,
// double clicks, and the menu entry that still opens a window.
TEST_F(SidebarWorkspacesGuiTest, SelectModeTicksRangesAndIgnoresDoubleClicks) {
    const QList<WorkspaceItem> items{filed(server.id, "a"), filed(server.id, "b"),
                                     filed(server.id, "c"), filed(server.id, "d")};
    const Workspace alpha = named("Alpha", items);
    model.workspaceListService().replaceWorkspaces({alpha});
    SidebarView& view = open();
    view.setWorkspaceExpanded(alpha.id, true);
    settle();
    view.selection().enterSelectMode();
    settle();
    // Writes the ticks as one digit per line, in the order shown. Both an unticked line and one
    // without a tick state give 0, so the end of select mode is checked separately below.
    const auto ticked = [&] {
        QString text;
        for (const WorkspaceSessionLine* line : row(alpha.id).lines())
            text += line->content().ticked == true ? '1' : '0';
        return text;
    };
    EXPECT_EQ(ticked(), "0000");
    QSignalSpy sessions(&bus, &WindowEventBus::openSession);
    WorkspaceSessionLine* const first = row(alpha.id).lines()[1];
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    QTest::keyClick(row(alpha.id).lines()[3], Qt::Key_Return, Qt::ShiftModifier);
    settle();
    EXPECT_EQ(ticked(), "0111");
    // The id is written without braces and in capitals, so the same workspace has to give the same
    // text wherever the key is built.
    EXPECT_EQ(row(alpha.id).selectionGroupKey(),
              "workspace." + alpha.id.toString(QUuid::WithoutBraces).toUpper());
    // A double click as the mouse makes it: a click, the double click's press, its release.
    for (WorkspaceSessionLine* const line : {row(alpha.id).lines()[0], row(alpha.id).lines()[1]}) {
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(20, 8));
        QTest::mouseDClick(line, Qt::LeftButton, {}, QPoint(20, 8));
        QTest::mouseRelease(line, Qt::LeftButton, {}, QPoint(20, 8));
        // Waiting out the interval keeps the next line's first click from being joined to this
        // double click, and lets a delayed action show itself.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        EXPECT_EQ(ticked(), "0111");
    }
    // Neither the ticks by keyboard nor the double clicks may have shown a session or asked for a
    // window.
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(sessions.isEmpty());
    testing::keepScreenshot(window.grab().toImage(), "sidebar-workspace-select-mode");

    // "Open in new window" still opens in select mode.
    QMenu menu;
    row(alpha.id).fillSessionMenu(menu, items[0]);
    workspaceMenuItem(menu, "Open in new window")->trigger();
    EXPECT_EQ(opened.size(), 1);
    view.selection().exitSelectMode();
    settle();
    // The state is gone, not false: lines outside select mode have no tick at all.
    EXPECT_FALSE(row(alpha.id).lines()[0]->content().ticked.has_value());
}

// Compares the whole menu as text first, then triggers its commands one after another and checks
// what each sends, stores or copies.
TEST_F(SidebarWorkspacesGuiTest, SessionMenuListsItsCommandsInOrderAndActs) {
    const WorkspaceItem plain = filed(server.id, "work");
    const WorkspaceItem socketed = filed(server.id, "ci-job", QStringLiteral("ci"));
    const Workspace alpha = named("Alpha", {plain, socketed});
    // gamma is stored before beta, so the list under "Move to" can show that it is sorted and does
    // not follow the stored order.
    const Workspace gamma = named("gamma");
    const Workspace beta = named("beta");
    model.workspaceListService().replaceWorkspaces({alpha, gamma, beta});
    open();
    WorkspaceSidebarRow& owner = row(alpha.id);
    // The caption depends on the session's favorite state, so it is taken from the same helper
    // that the menu's wording has to agree with.
    const QString favourite =
        FavoriteMenus::priorityMenuLabel(model.favorites(), server.id, "work", std::nullopt).text;
    EXPECT_EQ(
        sessionMenu(owner, plain),
        (QStringList{"Open in new window", "Open terminal", "Refresh terminal", "Fix display",
                     "Copy connection info", "Duplicate Session", "--", "> " + favourite,
                     "Make a Dispatch destination", "> Tag…", "--", "> Move to", "--",
                     "Reconnect this conversation in a new terminal",
                     "Pick a saved conversation to recover…", "--", "Remove from this workspace"}));
    // The session on a named socket does not offer the command, while the one without a socket
    // does.
    EXPECT_FALSE(sessionMenu(owner, socketed).contains("Duplicate Session"));
    // The noted name, "plain", is not the name of this session, "work". The command is disabled
    // all the same, so a duplicate under way counts for this session too.
    model.sessionCreationService().noteDuplicateStarted("plain");
    // contains() compares whole entries, so the brackets are needed to find the disabled command.
    EXPECT_TRUE(sessionMenu(owner, plain).contains("[Duplicate Session]"));

    QMenu menu;
    // This menu is kept for most of the test. Its commands stay tied to "work" in Alpha, even
    // after captions or stored items have changed.
    owner.fillSessionMenu(menu, plain);
    // Sorted by name, and without Alpha, the workspace that already holds the item.
    EXPECT_EQ(submenuTitles(menu, "Move to"), (QStringList{"beta", "gamma"}));
    // There are no tags yet, so the submenu has no divider either, only its two fixed commands.
    EXPECT_EQ(submenuTitles(menu, "Tag…"), (QStringList{"New tag…", "Manage tags…"}));

    QSignalSpy refresh(&bus, &WindowEventBus::requestRefreshSession);
    QSignalSpy fix(&bus, &WindowEventBus::requestFixDisplaySession);
    QSignalSpy quick(&bus, &WindowEventBus::requestQuickRecoverSession);
    QSignalSpy pick(&bus, &WindowEventBus::requestRecoverSession);
    workspaceMenuItem(menu, "Refresh terminal")->trigger();
    workspaceMenuItem(menu, "Fix display")->trigger();
    workspaceMenuItem(menu, "Reconnect this conversation in a new terminal")->trigger();
    workspaceMenuItem(menu, "Pick a saved conversation to recover…")->trigger();
    for (QSignalSpy* spy : {&refresh, &fix}) {
        ASSERT_EQ(spy->size(), 1);
        const QVariantMap info = spy->at(0)[0].toMap();
        EXPECT_EQ(info.value("serverId").value<QUuid>(), server.id);
        EXPECT_EQ(info.value("sessionName").toString(), "work");
        // The key has to be in the map even though the session has no named socket. Its value is
        // null then, so a receiver sees "no socket" stated and not left out.
        ASSERT_TRUE(info.contains("socketName"));
        EXPECT_TRUE(info.value("socketName").isNull());
    }
    ASSERT_EQ(quick.size(), 1);
    EXPECT_EQ(quick[0][0].toMap().value("workspaceId").value<QUuid>(), alpha.id);
    ASSERT_EQ(pick.size(), 1);
    // A QVariantMap gives its keys in sorted order, so this list is the complete content: the
    // server and the workspace, with no session name.
    EXPECT_EQ(pick[0][0].toMap().keys(), (QStringList{"serverId", "workspaceId"}));

    workspaceMenuItem(menu, "Copy connection info")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(),
              model.sessionLabels()
                  .connectionInfo(server.id, "work", std::nullopt,
                                  model.sessionLabels().displayLabel(plain))
                  .clipboardText());

    // The command works as a switch. The menu in hand keeps its old caption, so the new one is
    // looked for in a freshly filled menu.
    workspaceMenuItem(menu, "Make a Dispatch destination")->trigger();
    EXPECT_TRUE(model.curation().isDispatchDestination(server.id, "work", std::nullopt));
    EXPECT_TRUE(sessionMenu(owner, plain).contains("Remove as Dispatch destination"));

    // Moving takes the item out of Alpha and puts it into gamma, so each of them ends with one
    // item.
    workspaceMenuItem(*workspaceMenuItem(menu, "Move to")->menu(), "gamma")->trigger();
    settle();
    EXPECT_EQ(stored(gamma.id).items.size(), 1);
    EXPECT_EQ(stored(alpha.id).items.size(), 1);
    // The first menu was filled for "work". Removing the other session needs a menu filled for it,
    // from the row as it is after the move.
    QMenu again;
    row(alpha.id).fillSessionMenu(again, socketed);
    workspaceMenuItem(again, "Remove from this workspace")->trigger();
    settle();
    EXPECT_TRUE(stored(alpha.id).items.isEmpty());
}

// Follows tags from the submenu to the pills on the line, and through the two sheets that the
// submenu opens.
TEST_F(SidebarWorkspacesGuiTest, TagsShowAsPillsToggleFromTheMenuAndANewTagTagsItsSession) {
    const WorkspaceItem item = filed(server.id, "work");
    const Workspace alpha = named("Alpha", {item});
    model.workspaceListService().replaceWorkspaces({alpha});
    focus.set(server.id, "work", std::nullopt);
    SidebarView& view = open();
    ASSERT_TRUE(waitFor([&] { return row(alpha.id).lines().size() == 1; }));

    const std::optional<Tag> backend = model.curationAsking().createTag("Backend", TagColor::red);
    // Creating a tag can fail, which gives an empty optional, so this stops the test before the id
    // is used.
    ASSERT_TRUE(backend);
    QMenu menu;
    row(alpha.id).fillSessionMenu(menu, item);
    QMenu* const tags = workspaceMenuItem(menu, "Tag…")->menu();
    // With a tag to list, a divider separates the tags from the two fixed commands.
    EXPECT_EQ(workspaceMenuText(*tags), (QStringList{"Backend", "--", "New tag…", "Manage tags…"}));
    workspaceMenuItem(*tags, "Backend")->trigger();
    EXPECT_TRUE(model.curation().sessionHasTag(backend->id, server.id, "work", std::nullopt));
    ASSERT_TRUE(waitFor([&] { return row(alpha.id).lines()[0]->content().tags.size() == 1; }));

    workspaceMenuItem(*tags, "New tag…")->trigger();
    // The sidebar remembers which session the sheet was opened for, so the new tag can be put on
    // that session once it exists.
    ASSERT_EQ(view.newTagTarget(), (SessionStateKey{server.id, "work", std::nullopt}));
    ASSERT_NE(view.newTagSheet(), nullptr);
    NewTagSheet* const sheet = view.newTagSheet();
    // The spaces around the name have to be gone from the stored tag.
    sheet->nameField()->setText("  Frontend ");
    sheet->createButton()->click();
    // The target is cleared when the tag has been created, so this is the sign that the sheet is
    // done.
    ASSERT_TRUE(waitFor([&] { return !view.newTagTarget().has_value(); }));
    const QList<Tag> all = model.curation().tags().get();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1].name, "Frontend");
    // No color was picked in the sheet, so this is the one it starts with. The first tag was given
    // red, which rules out a color carried over.
    EXPECT_EQ(all[1].color, TagColor::blue);
    const QList<SessionTag> memberships = model.curation().sessionTags().get();
    ASSERT_EQ(memberships.size(), 2);
    // The new membership comes second, after the one set from the menu, and points to the new tag.
    // This shows that creating a tag from a session's menu also tags that session.
    EXPECT_EQ(memberships[1].tagId, all[1].id);
    EXPECT_FALSE(memberships[1].socketName.has_value());

    workspaceMenuItem(*tags, "Manage tags…")->trigger();
    EXPECT_TRUE(view.showingManageTags());
    ASSERT_NE(view.manageTagsSheet(), nullptr);
    view.manageTagsSheet()->doneButton()->click();
    ASSERT_TRUE(waitFor([&] { return !view.showingManageTags(); }));
    settle();
    testing::keepScreenshot(window.grab().toImage(), "sidebar-workspace-tags");
}

// Covers the three things a row's header does: renaming in place, opening the workspace and taking
// dropped sessions.
TEST_F(SidebarWorkspacesGuiTest, HeaderRenamesInlineOpensTheWorkspaceAndTakesDrops) {
    const WorkspaceItem moved = filed(server.id, "one");
    const Workspace alpha = named("Alpha");
    const Workspace beta =
        named("beta", {moved, filed(server.id, "two"), filed(server.id, "three")});
    // "one" is filed in gamma as well as in beta, so the drops below can show that a move takes a
    // session out of every other workspace.
    const Workspace gamma = named("gamma", {filed(server.id, "one"), filed(server.id, "added")});
    model.workspaceListService().replaceWorkspaces({alpha, beta, gamma});
    SidebarView& view = open();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Counts how often the workspace list is published. Only differences between two readings are
    // compared, so it does not matter whether subscribing itself makes a call.
    int publications = 0;
    model.workspaceList().workspaces().subscribe(&window, [&](const auto&) { ++publications; });

    WorkspaceSidebarRow& header = row(alpha.id);
    struct Rename {
        QString typed;
        QString stored;
        int writes;
    };
    // Typed text is trimmed before it is judged. "  Apollo " with its line break is stored as
    // "Apollo" with one write; blanks only keep the old name; and the same name again writes
    // nothing.
    for (const Rename& each : QList<Rename>{
             {"  Apollo \n", "Apollo", 1}, {"   ", "Apollo", 0}, {"Apollo", "Apollo", 0}}) {
        header.beginRename();
        ASSERT_TRUE(waitFor([&] { return header.nameField()->hasFocus(); }));
        header.nameField()->setText(each.typed);
        const int before = publications;
        QTest::keyClick(header.nameField(), Qt::Key_Return);
        EXPECT_FALSE(header.isEditingName());
        EXPECT_EQ(stored(alpha.id).name, each.stored);
        EXPECT_EQ(publications - before, each.writes) << each.typed.toStdString();
    }
    settle();
    EXPECT_EQ(header.nameLabel()->text(), "Apollo");
    // Escape drops the typed text: the field goes back to "Apollo" and the stored name is not
    // touched.
    header.beginRename();
    ASSERT_TRUE(waitFor([&] { return header.nameField()->hasFocus(); }));
    QTest::keyClicks(header.nameField(), "Zed");
    QTest::keyClick(header.nameField(), Qt::Key_Escape);
    EXPECT_EQ(header.nameField()->text(), "Apollo");
    EXPECT_EQ(stored(alpha.id).name, "Apollo");
    // Losing the focus commits once.
    header.beginRename();
    ASSERT_TRUE(waitFor([&] { return header.nameField()->hasFocus(); }));
    header.nameField()->setText("Apollo 2");
    const int before = publications;
    // Moves the focus to another row, as clicking elsewhere or tabbing away would do.
    row(beta.id).header()->setFocus();
    ASSERT_TRUE(waitFor([&] { return !header.isEditingName(); }));
    // Closing the field can itself cause a loss of focus. This short wait gives a second commit
    // time to show up in the count.
    QTest::qWait(20);
    EXPECT_EQ(stored(alpha.id).name, "Apollo 2");
    EXPECT_EQ(publications - before, 1);

    // A click opens the workspace: active, expanded, its overview in this window.
    QSignalSpy routes(&bus, &WindowEventBus::openSidebar);
    QTest::mouseClick(row(alpha.id).header(), Qt::LeftButton, {}, QPoint(60, 8));
    // Unlike a session line, the header acts only once the double-click interval has passed, so
    // the request has to be waited for.
    ASSERT_TRUE(waitFor([&] { return routes.size() == 1; }));
    EXPECT_EQ(WindowRequestInfo::selection(routes[0][0].toMap()),
              SidebarSelection::workspaceOverview(alpha.id));
    EXPECT_EQ(model.workspaceList().activeWorkspaceId().get(), alpha.id);
    EXPECT_TRUE(view.workspaceExpanded(alpha.id));

    // Moves leave every other workspace; an additive drop keeps the others.
    for (const QString name : {"one", "two", "three"}) {
        // A navigation target stands for a move. "one" leaves both beta and gamma, "two" and
        // "three" leave beta.
        const std::unique_ptr<QMimeData> data = SessionDragPayload::mimeData(
            SessionNavigationTarget{server.id, name, std::nullopt, std::nullopt});
        EXPECT_TRUE(row(alpha.id).acceptDrop(*data));
    }
    // An additive target files the session here as well and does not take it from gamma.
    const std::unique_ptr<QMimeData> additive = SessionDragPayload::mimeData(
        AdditiveSessionTarget{server.id, "added", std::nullopt, QStringLiteral("Shown title")});
    EXPECT_TRUE(row(alpha.id).acceptDrop(*additive));
    // Data without a session in it is refused, and the workspace stays as it is.
    EXPECT_FALSE(row(alpha.id).acceptDrop(QMimeData()));
    settle();
    // The three moved sessions and the added one make four. gamma is left with "added" alone,
    // since "one" was moved out of it.
    EXPECT_EQ(stored(alpha.id).items.size(), 4);
    EXPECT_TRUE(stored(beta.id).items.isEmpty());
    ASSERT_EQ(stored(gamma.id).items.size(), 1);
    EXPECT_EQ(stored(gamma.id).items[0].tmuxSessionName, "added");
    // The title that came with the additive drop is not stored with the item.
    EXPECT_FALSE(stored(alpha.id).items.last().cachedTitle.has_value());
    // An emptied workspace hides its count instead of showing a zero.
    EXPECT_FALSE(row(beta.id).countLabel()->isVisible());
}

// The sidebar and the all-workspaces overview show the same workspaces alike: in one order, and
// each with the same count, leaving out items on hidden servers and plain shells filed on their
// own. A plain shell dragged onto a workspace shows there in both.
TEST_F(SidebarWorkspacesGuiTest, TheOverviewAgreesAndADroppedPlainShellShowsInBoth) {
    Server hidden = namedServer("hidden");
    saveServers(model.savedServersService(), {server, hidden});
    testing::hideServers(model.savedServersService(), {hidden.id});
    // Gives a session a tail that ends in a prompt and, if asked, notes that an agent was seen in
    // it. That note is the one difference between the agent session and the plain shells here.
    const auto sampled = [&](const QString& name, bool sawAgent) {
        const SessionStateKey key{server.id, name, std::nullopt};
        model.statusSamplingService().noteScrollbackTail(key, QStringLiteral("$ "));
        if (sawAgent)
            model.statusSamplingService().noteAgentSeen(key);
    };
    TmuxSession shell;
    shell.name = QStringLiteral("shell");
    TmuxSession agent;
    agent.name = QStringLiteral("agent");
    TmuxSession idle;
    idle.name = QStringLiteral("idle-shell");
    pelicarte::testing::listSessions(model.sessionDirectoryService(), {{server.id, {shell, agent, idle}}});
    sampled("shell", false);
    sampled("idle-shell", false);
    sampled("agent", true);
    // One of the two items is on the hidden server, so both views have to count 1 and not 2.
    const Workspace infra = named("Infra", {filed(server.id, "agent"), filed(hidden.id, "away")});
    const Workspace empty = named("w10");
    // The default workspace, first of the equal ones, leaves its plain shell to the other
    // terminals.
    setWorkspaces({named("W2", {filed(server.id, "idle-shell")}), infra, empty, named("alpha")});
    open();
    // The payload carries a title, "shell", like a drag of a row that shows one. The check further
    // down is that the title is not kept.
    const std::unique_ptr<QMimeData> dragged = SessionDragPayload::mimeData(
        SessionNavigationTarget{server.id, "shell", std::nullopt, QStringLiteral("shell")});
    ASSERT_TRUE(row(empty.id).acceptDrop(*dragged));
    settle();

    // Built after the drop from the same model as the sidebar. Its cards are read without showing
    // the view, so they have to be there from construction.
    WorkspacesOverviewView overview({model.workspaceList(), model.workspaceListAsking(),
                                     model.sessionGroups(), model.sessionLabels(),
                                     SessionGroupInputs::of(model)},
                                    bus);
    QStringList cardNames;
    QStringList cardCounts;
    for (const WorkspaceOverviewCard* card : overview.cards()) {
        cardNames << card->workspace().name;
        cardCounts << card->badgeText();
    }
    QStringList rowCounts;
    // A hidden count label is written as "empty", the text the cards use for the same case, so
    // that the two lists can be compared directly.
    for (const WorkspaceSidebarRow* each : section().rows())
        rowCounts << (each->countLabel()->isHidden() ? QStringLiteral("empty")
                                                     : each->countLabel()->text());
    // The order ignores case, which puts "alpha" before "Infra". Digits are compared one by one
    // and not as numbers, so "w10" comes before "W2".
    EXPECT_EQ(rowNames(), (QStringList{"alpha", "Infra", "w10", "W2"}));
    EXPECT_EQ(cardNames, rowNames());
    // alpha has no items; Infra has its agent; w10 has the dropped shell; W2, the default
    // workspace, holds only a plain shell that is left to the other terminals.
    EXPECT_EQ(rowCounts, (QStringList{"empty", "1", "1", "empty"}));
    EXPECT_EQ(cardCounts, rowCounts);
    // Outside the default workspace the dropped shell shows without a title of its own.
    ASSERT_EQ(stored(empty.id).items.size(), 1);
    EXPECT_EQ(stored(empty.id).items[0].cachedTitle, std::nullopt);
    // Opens the two rows that have something to show, since the lines of a closed row could not
    // appear in the screenshot.
    sidebar->setWorkspaceExpanded(empty.id, true);
    sidebar->setWorkspaceExpanded(infra.id, true);
    // The dropped shell's line, laid out, in the screenshot.
    ASSERT_TRUE(waitFor([&] {
        const auto* const line = row(empty.id).findChild<WorkspaceSessionLine*>();
        // Being visible is not enough: a line that has not been laid out yet can be lower than its
        // size hint and would look squeezed in the picture.
        return line && line->isVisible() && line->height() >= line->sizeHint().height();
    }));
    testing::keepScreenshot(window.grab().toImage(), "sidebar-workspaces-with-dropped-shell");
    overview.resize(720, 480);
    testing::keepScreenshot(overview.grab().toImage(), "workspaces-overview-with-dropped-shell");
}

// A plain shell moved out of the other terminals with "Move to" shows in the row and on the page
// of the workspace it went to, counted there, and leaves the other terminals; the default
// workspace leaves the plain shell it took on its own to them, not one filed there on purpose.
TEST_F(SidebarWorkspacesGuiTest, AShellMovedOutOfTheOtherTerminalsShowsWhereItWent) {
    QList<TmuxSession> listed;
    for (const QString name : {"agent", "scratch", "spare"}) {
        TmuxSession session;
        session.name = name;
        listed.append(session);
        model.statusSamplingService().noteScrollbackTail({server.id, name, std::nullopt}, "$ ");
    }
    // Only "agent" is noted as having run an agent. "scratch" and "spare" remain plain shells, the
    // kind that the other terminals collect.
    model.statusSamplingService().noteAgentSeen({server.id, "agent", std::nullopt});
    pelicarte::testing::listSessions(model.sessionDirectoryService(), {{server.id, listed}});
    Workspace catchAll = named("Default", {filed(server.id, "spare")});
    Workspace billing = named("Billing", {filed(server.id, "agent")});
    // Ranks Billing after Default, which keeps the lower index and so is the default workspace
    // whatever the order of the list.
    billing.sortIndex = 1;
    setWorkspaces({catchAll, billing});
    open();
    SpecialGroupsSection& groups = sidebar->specialGroups();
    groups.setGroupExpanded(PseudoWorkspaceKind::otherTerminals, true);
    settle();
    // Reads the group's rows anew at each call, so the same check serves before and after the
    // moves.
    const auto otherTerminals = [&] {
        QStringList names;
        for (const PseudoWorkspaceEntryRow* entry :
             groups.groupRow(PseudoWorkspaceKind::otherTerminals)->rows())
            names << entry->ref().sessionName;
        return names;
    };
    // "scratch" is filed nowhere and "spare" only in the default workspace, without a title. Both
    // belong to the other terminals, and the default row shows no count.
    ASSERT_EQ(otherTerminals(), (QStringList{"scratch", "spare"}));
    EXPECT_TRUE(row(catchAll.id).countLabel()->isHidden());

    PseudoWorkspaceEntryRow* const scratch =
        groups.groupRow(PseudoWorkspaceKind::otherTerminals)->rows().first();
    // Built without a parent, so the test owns the menu and deletes it.
    const std::unique_ptr<QMenu> menu(scratch->buildContextMenu(nullptr));
    // Found by its object name, because it is a submenu of the built menu and not one of the
    // widgets the row hands out.
    QMenu* const moveTo = menu->findChild<QMenu*>("pseudoEntryMoveTo");
    ASSERT_NE(moveTo, nullptr);
    QAction* const toBilling = workspaceMenuItem(*moveTo, "Billing");
    ASSERT_NE(toBilling, nullptr);
    toBilling->trigger();
    settle();

    EXPECT_EQ(otherTerminals(), QStringList{"spare"});
    // The agent that was already filed in Billing and the shell that was just moved there.
    EXPECT_EQ(row(billing.id).countLabel()->text(), "2");
    sidebar->setWorkspaceExpanded(billing.id, true);
    ASSERT_TRUE(waitFor([&] { return row(billing.id).lines().size() == 2; }));
    QStringList lines;
    for (const WorkspaceSessionLine* line : row(billing.id).lines())
        lines << line->content().target.sessionName;
    EXPECT_EQ(lines, (QStringList{"agent", "scratch"}));
    ASSERT_TRUE(waitFor([&] {
        const WorkspaceSessionLine* const line = row(billing.id).lines().last();
        return line->isVisible() && line->height() >= line->sizeHint().height();
    }));
    testing::keepScreenshot(window.grab().toImage(), "sidebar-shell-moved-into-billing");
    // Filed on purpose into the default workspace, a shell keeps its label as its title there,
    // which keeps it shown (and out of the clean-up of the plain shells left there).
    PseudoWorkspaceEntryRow* const spare =
        groups.groupRow(PseudoWorkspaceKind::otherTerminals)->rows().first();
    const std::unique_ptr<QMenu> spareMenu(spare->buildContextMenu(nullptr));
    // "spare" is already an item of Default, so this does not change where it is filed, only that
    // it is now filed there on purpose.
    workspaceMenuItem(*spareMenu->findChild<QMenu*>("pseudoEntryMoveTo"), "Default")->trigger();
    settle();
    EXPECT_TRUE(otherTerminals().isEmpty());
    EXPECT_EQ(row(catchAll.id).countLabel()->text(), "1");
    // Still one item: filing the session again updates the one that was there and does not add a
    // second.
    ASSERT_EQ(stored(catchAll.id).items.size(), 1);
    // The title is what marks the choice. Without it the item would look like the ones the default
    // workspace took on its own, and the shell would go back to the other terminals.
    EXPECT_EQ(stored(catchAll.id).items[0].cachedTitle, "spare");
    const auto sidebarAudit = testing::auditAccessibility(window);
    EXPECT_TRUE(sidebarAudit.passed()) << sidebarAudit.report();

    WaitingCardEnvironment environment = waitingCardServices(model, bus);
    // Without animation the page comes to rest, so settle() can run out of events and the
    // screenshot does not depend on the moment it is taken.
    environment.animated = false;
    WorkspaceOverviewView page(WorkspaceOverviewView::Source::workspace(billing.id), environment,
                               {.groups = model.sessionGroups(),
                                .workspaces = model.workspaceList(),
                                .groupInputs = SessionGroupInputs::of(model)});
    page.resize(760, 520);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    settle();
    // The page has to agree with the count of 2 in the sidebar row, moved shell included.
    EXPECT_EQ(page.subtitle(), "2 terminals");
    testing::keepScreenshot(page.grab().toImage(), "billing-page-with-moved-shell");
    const auto pageAudit = testing::auditAccessibility(page);
    EXPECT_TRUE(pageAudit.passed()) << pageAudit.report();
}

// One session name on two servers gives two rows, each saying its server: under the name in the
// groups, after it in a workspace.
TEST_F(SidebarWorkspacesGuiTest, RowsOfOneSessionNameOnTwoServersSayTheirServers) {
    Server beta = namedServer("beta");
    beta.username = "ops";
    saveServers(model.savedServersService(), {server, beta});
    TmuxSession work;
    work.name = QStringLiteral("work");
    TmuxSession solo;
    solo.name = QStringLiteral("solo");
    TmuxSession build;
    build.name = QStringLiteral("build");
    // "work" and "build" run on both servers, "solo" on one. "build" is filed below on both, so
    // the groups are left with "work" twice and "solo".
    pelicarte::testing::listSessions(model.sessionDirectoryService(),
                                     {{server.id, {work, solo, build}}, {beta.id, {work, build}}});
    const Workspace both = named("Both", {filed(server.id, "build"), filed(beta.id, "build")});
    setWorkspaces({both});
    open();
    sidebar->setWorkspaceExpanded(both.id, true);
    SpecialGroupsSection& groups = sidebar->specialGroups();
    groups.setGroupExpanded(PseudoWorkspaceKind::otherTerminals, true);
    settle();
    QStringList rows;
    // Writes each row as its name and its visible subtitle, with "-" where there is none, so a
    // server named without need shows up as well.
    for (const PseudoWorkspaceEntryRow* entry :
         groups.groupRow(PseudoWorkspaceKind::otherTerminals)->rows())
        rows << entry->ref().sessionName + " " +
                    (entry->subtitleLabel()->isVisible() ? entry->subtitleLabel()->text() : "-");
    // Sorted by the test, because what each row says is checked here and not the order of the
    // group.
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"solo -", "work alpha", "work beta"}));
    ASSERT_TRUE(waitFor([&] { return row(both.id).lines().size() == 2; }));
    QStringList lines;
    // The accessible name has to say the server too, so that the two lines can be told apart
    // without seeing them.
    for (const WorkspaceSessionLine* line : row(both.id).lines())
        lines << line->accessibleName();
    EXPECT_EQ(lines, (QStringList{"build, on alpha", "build, on beta"}));
    // Laid out: rows with a subtitle stand taller than the one without.
    EXPECT_TRUE(waitFor([&] {
        // Waits for all entries to reach their minimum height, so the screenshot and the audit see
        // the final layout.
        const auto entries = groups.groupRow(PseudoWorkspaceKind::otherTerminals)->rows();
        return std::all_of(entries.cbegin(), entries.cend(), [](const QWidget* entry) {
            return entry->height() >= entry->minimumHeight();
        });
    }));
    testing::keepScreenshot(window.grab().toImage(), "sidebar-same-session-name-on-two-servers");
    testing::keepScreenshot(row(both.id).grab().toImage(),
                            "sidebar-workspace-lines-of-two-servers");
    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();
}

// Reads the header menu in its full, empty and busy forms, then goes through the confirmation
// twice, once cancelled and once accepted.
TEST_F(SidebarWorkspacesGuiTest, HeaderMenuMovesAllAndDeletesAfterAConfirmation) {
    const Workspace alpha = named("Alpha");
    const Workspace beta = named("beta");
    const Workspace gamma = named("gamma");
    QList<WorkspaceItem> five;
    for (int n = 0; n < 5; ++n)
        five << filed(server.id, "s" + QString::number(n));
    const Workspace own = named("Own", five);
    // A second workspace named "Alpha", and an empty one. It serves to check both equal names in
    // the list of targets and the menu of a workspace without sessions.
    const Workspace emptyOwn = named("Alpha");
    model.workspaceListService().replaceWorkspaces({beta, own, gamma, alpha, emptyOwn});
    open();

    QMenu menu;
    row(own.id).fillHeaderMenu(menu);
    EXPECT_EQ(workspaceMenuText(menu),
              (QStringList{"Rename workspace", "> Move all sessions to", "Auto-categorize sessions",
                           "Clean up content-less sessions", "--", "Delete workspace"}));
    // Same-named workspaces keep their stored order; the own one is never listed.
    EXPECT_EQ(submenuTitles(menu, "Move all sessions to"),
              (QStringList{"Alpha", "Alpha", "beta", "gamma"}));
    // An empty workspace has nothing to move, so that submenu is left out, while the two commands
    // that work on sessions are listed but disabled.
    QMenu emptyMenu;
    row(emptyOwn.id).fillHeaderMenu(emptyMenu);
    EXPECT_EQ(workspaceMenuText(emptyMenu),
              (QStringList{"Rename workspace", "[Auto-categorize sessions]",
                           "[Clean up content-less sessions]", "--", "Delete workspace"}));
    // Both flags are set directly, so the busy captions can be seen without any sorting or
    // cleaning going on.
    model.workspaceListService().noteCategorizing(own.id, true);
    model.workspaceListService().noteCleaning(own.id, true);
    QMenu busy;
    row(own.id).fillHeaderMenu(busy);
    EXPECT_TRUE(workspaceMenuText(busy).contains("[Sorting sessions…]"));
    EXPECT_TRUE(workspaceMenuText(busy).contains("[Cleaning up…]"));

    struct Deletion {
        const Workspace* workspace;
        QString message;
    };
    // With no workspace in the state there is no name to put in the title, so the general question
    // is used.
    EXPECT_EQ(WorkspaceSidebarRow::deletionTitle({}), "Delete workspace?");
    const WorkspaceDeletionConfirmationState one{{{QUuid(), "One", 1}}};
    EXPECT_EQ(WorkspaceSidebarRow::deletionTitle(one), "Delete \"One\"?");
    // Only the first sentence is compared: 26 characters for one session here, and 27 for none
    // below. The three forms, none, one and several, have their own wording; the third is checked
    // on the dialog.
    EXPECT_EQ(workspaceDeletionConfirmationMessage("One", 1).left(26),
              "One session is filed here.");
    EXPECT_EQ(workspaceDeletionConfirmationMessage("x", 0).left(27), "No sessions are filed here.");

    // Returns while the dialog is still open, which lets the test read and press its buttons.
    row(own.id).requestDeletion();
    QMessageBox* const dialog = row(own.id).deletionDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), "Delete \"Own\"?");
    EXPECT_EQ(dialog->informativeText(), workspaceDeletionConfirmationMessage("Own", 5));
    EXPECT_TRUE(dialog->informativeText().startsWith("5 sessions are filed here."));
    testing::keepScreenshot(dialog->grab().toImage(), "sidebar-workspace-delete");
    // Escape cancels. The pending request has to be cleared, or the row would still count as
    // asking, and the five items have to be there untouched.
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !row(own.id).deletionConfirmation().pending; }));
    EXPECT_EQ(stored(own.id).items.size(), 5);

    // The menu filled at the start is still tied to Own, so its commands can be used after the
    // cancelled deletion.
    workspaceMenuItem(*workspaceMenuItem(menu, "Move all sessions to")->menu(), "gamma")->trigger();
    settle();
    EXPECT_TRUE(stored(own.id).items.isEmpty());
    EXPECT_EQ(stored(gamma.id).items.size(), 5);
    row(own.id).requestDeletion();
    // Finds the button by its caption, since the dialog gives its buttons as a plain list.
    for (QAbstractButton* button : row(own.id).deletionDialog()->buttons())
        if (button->text() == "Delete workspace")
            button->click();
    settle();
    // The lookup falls back to the empty workspace with a null id. Of the five workspaces stored
    // at the start, four are left.
    EXPECT_TRUE(stored(own.id).id.isNull());
    EXPECT_EQ(model.workspaceList().workspaces().get().size(), 4);
}

// Runs both sorting commands against a scripted gateway, so the answers, and with them the
// expected moves, are known in advance.
TEST_F(SidebarWorkspacesGuiTest, TheAutoCategorizeItemsFileSessionsWhereTheGatewayAnswers) {
    fakes::FakeAIGateway gateway;
    // Points the app at the fake gateway. This and the sign-in below come before any command is
    // triggered, so the requests go to the script.
    model.standardDefaultsAsking().settings().setValue(GatewayAddress::settingKey,
                                                       gateway.address());
    fixture.gateway.signIn();
    const Workspace inbox = named("Inbox", {filed(server.id, "one"), filed(server.id, "two")});
    const Workspace docs = named("Docs");
    model.workspaceListService().replaceWorkspaces({inbox, docs});
    for (const QString name : {"one", "two"})
        model.statusSamplingService().noteScrollbackTail({server.id, name, std::nullopt},
                                                         name + QString(60, u'x'));
    // Packs a decision as compact JSON into the text of a reply. The "clear" flag decides the
    // outcome: the tests below expect a move when it is true and no move when it is false.
    const auto filing = [](const QString& workspace, bool clear) {
        return fakes::FakeAIGateway::Answer{fakes::FakeAIGateway::textReply(
            QJsonDocument(QJsonObject{{"workspace", workspace}, {"clear", clear}, {"reason", "r"}})
                .toJson(QJsonDocument::Compact))};
    };
    const auto names = [this](const QUuid& id) {
        QStringList filedNames;
        for (const WorkspaceItem& item : stored(id).items)
            filedNames << item.tmuxSessionName;
        return filedNames;
    };
    open();

    // One answer per session. Both name Docs, but only the first is clear, so "one" moves and
    // "two" stays in Inbox.
    gateway.script({filing("Docs", true), filing("Docs", false)});
    QMenu rowMenu;
    row(inbox.id).fillHeaderMenu(rowMenu);
    workspaceMenuItem(rowMenu, "Auto-categorize sessions")->trigger();
    ASSERT_TRUE(waitFor([&] {
        // Both conditions are needed: the set of busy workspaces could also be empty before the
        // work has begun, and two requests alone do not say that their answers have been applied.
        return gateway.requests().size() == 2 &&
               model.workspaceList().bulkCategorizingWorkspaceIds().get().isEmpty();
    }));
    EXPECT_EQ(names(docs.id), QStringList{"one"});

    // Both answers are clear this time. "one" is in Docs already and stays there, and "two" joins
    // it.
    gateway.script({filing("Docs", true), filing("Docs", true)});
    QMenu allMenu;
    section().fillAllWorkspacesMenu(allMenu);
    workspaceMenuItem(allMenu, "Auto-categorize all sessions")->trigger();
    ASSERT_TRUE(waitFor([&] {
        // The fake gateway keeps counting across both commands, so two earlier and two new
        // requests make four.
        return gateway.requests().size() == 4 &&
               !model.workspaceList().isCategorizingAllWorkspaces().get();
    }));
    EXPECT_EQ(names(docs.id), (QStringList{"one", "two"}));
    EXPECT_TRUE(stored(inbox.id).items.isEmpty());
}

// Walks the path of a user without a mouse: open a row, step to its session, open it, call up its
// menu, and rename the workspace.
TEST_F(SidebarWorkspacesGuiTest, KeyboardReachesRowsRenameAndMenusAndTheAuditPasses) {
    const Workspace alpha = named("Alpha", {filed(server.id, "work")});
    const Workspace beta = named("beta");
    model.workspaceListService().replaceWorkspaces({alpha, beta});
    SidebarView& view = open();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* const header = row(alpha.id).header();
    header->setFocus();
    QTest::keyClick(header, Qt::Key_Right);
    EXPECT_TRUE(view.workspaceExpanded(alpha.id));
    // The session's line has to exist before the Down key can move the focus to it.
    settle();
    QTest::keyClick(header, Qt::Key_Down);
    // value(0) gives null for an empty list instead of reading past its end, so a missing line
    // fails here as a plain comparison.
    ASSERT_EQ(QApplication::focusWidget(), row(alpha.id).lines().value(0));
    QSignalSpy sessions(&bus, &WindowEventBus::openSession);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(sessions.size(), 1);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Menu);
    QMenu* menu = nullptr;
    ASSERT_TRUE(waitFor([&] {
        // The popup is opened by the row itself, so the application is asked for the active one.
        // It can appear on a later turn, which is why this sits in a wait.
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu != nullptr;
    }));
    EXPECT_EQ(menu->objectName(), "workspaceSessionMenu");
    testing::keepScreenshot(menu->grab().toImage(), "sidebar-workspace-session-menu");
    QTest::keyClick(menu, Qt::Key_Escape);
    // The popup has to be gone before the header takes the focus again, because an open popup
    // takes keyboard input for itself.
    ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget() == nullptr; }));

    header->setFocus();
    QTest::keyClick(header, Qt::Key_F2);
    ASSERT_TRUE(waitFor([&] { return row(alpha.id).nameField()->hasFocus(); }));
    // The name comes selected: End keeps it and types after it.
    QTest::keyClick(row(alpha.id).nameField(), Qt::Key_End);
    QTest::keyClicks(row(alpha.id).nameField(), " B");
    QTest::keyClick(row(alpha.id).nameField(), Qt::Key_Return);
    // Checks the stored name, not the label, so the rename from the keyboard went all the way to
    // the model.
    EXPECT_EQ(stored(alpha.id).name, "Alpha B");

    // Comes last, so the audit covers the window with an open row, its session line and the
    // renamed header in place.
    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();
}

} // namespace
} // namespace pelicarte
