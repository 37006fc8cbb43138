/*
 * Checks the collapsible part of the session list that holds sessions whose agent has exited. The
 * fixture fills an app model with one server, one workspace and three sessions, and sampled states
 * decide which of them count as ended. Each test then builds a list view over that model and works
 * it by click or key. Results are read from the view's rows, from the event bus that carries
 * requests to open a session, and from the model's services after a dismissal. Changes reach the
 * view through the event loop, so tests process events before they look again.
 */
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/mainwindow/DetailRouteView.h"
#include "PelicarteKit/screens/sessions/EndedSessionRow.h"
#include "PelicarteKit/screens/sessions/EndedSessionsSection.h"
#include "PelicarteKit/screens/sessions/SessionListView.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/AccessibilityAudit.h"
#include "support/OnboardingScreenshots.h"
#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

class EndedSessionsGuiTest : public ::testing::Test {
protected:
    // Sets up the server, the workspace, the recently used list, the listed sessions and their
    // states before any view exists, so a view finds everything in place when it is built.
    EndedSessionsGuiTest() : model(fixture.make()) {
        server.id = QUuid::createUuid();
        server.displayName = "box";
        testing::saveServers(model.savedServersService(), {server});
        workspace.id = QUuid::createUuid();
        workspace.name = "Infra";
        // All three sessions are filed in the workspace, but only one has a cached title. The
        // others can be shown by their session name alone.
        for (const char* name : {"live", "gone", "titled"}) {
            WorkspaceItem item;
            item.id = QUuid::createUuid();
            item.serverId = server.id;
            item.tmuxSessionName = name;
            if (QString(name) == "titled")
                item.cachedTitle = "Fix the login bug";
            workspace.items << item;
        }
        model.workspaceListService().replaceWorkspaces({workspace});
        // Only "gone" is in the recently used list, which lets the dismissal test see it disappear
        // from there.
        showRecentlyUsed(fixture, {{server.id, "gone", std::nullopt, fixture.now}});
        QList<TmuxSession> sessions;
        for (const char* name : {"live", "gone", "titled"}) {
            TmuxSession s;
            s.name = name;
            sessions << s;
        }
        pelicarte::testing::listSessions(model.sessionDirectoryService(), {{server.id, sessions}});
        // The server still lists all three sessions. What makes two of them ended is the state: a
        // shell is left where the agent was, while "live" has a busy agent.
        testing::SampledValues(model.statusSamplingService())
            .states({{{server.id, "live", std::nullopt}, AwaitingState::agentBusy},
                     {{server.id, "gone", std::nullopt}, AwaitingState::shellAfterAgent},
                     {{server.id, "titled", std::nullopt}, AwaitingState::shellAfterAgent}});
    }

    // Gives the labels in display order. The list is empty while the section is collapsed, since
    // it has no rows then.
    static QStringList endedLabels(const SessionListView& view) {
        QStringList labels;
        for (const EndedSessionRow* row : view.endedSection()->rows())
            labels << row->displayLabel();
        return labels;
    }

    // Must stay above model: members are initialised in the order of declaration, and model refers
    // to what fixture.make() returns.
    testing::AppModelFixture fixture;
    AppModel& model;
    WindowEventBus bus;
    Server server;
    Workspace workspace;
};

TEST_F(EndedSessionsGuiTest, SectionStartsCollapsedCountsAndToggles) {
    SessionListView view(server.id, DetailRouteView::sessionListServices(model), bus);
    EndedSessionsSection& section = *view.endedSection();
    EXPECT_FALSE(section.isHidden());
    // The three sessions are split into one ordinary row and two ended ones, which the header
    // counts although their rows are not there yet.
    EXPECT_EQ(view.rows().size(), 1);
    EXPECT_EQ(section.header().text(), "Ended (2)");
    EXPECT_EQ(section.header().property("symbolName"), "chevron.right");
    EXPECT_EQ(section.header().accessibleName(), "Ended sessions, 2. Hidden. Click to show.");
    EXPECT_TRUE(section.rows().isEmpty());

    section.header().click();
    EXPECT_EQ(section.header().property("symbolName"), "chevron.down");
    EXPECT_EQ(section.header().accessibleName(), "Ended sessions, 2. Showing. Click to hide.");
    // A cached title is preferred over the session name; "gone" has none and keeps its name.
    EXPECT_EQ(endedLabels(view), QStringList({"gone", "Fix the login bug"}));

    // No ended session, no section.
    testing::SampledValues(model.statusSamplingService()).states({});
    // The new states reach the view through the event loop. Without any state no session counts as
    // ended, so all three become ordinary rows.
    QCoreApplication::processEvents();
    EXPECT_TRUE(section.isHidden());
    EXPECT_EQ(view.rows().size(), 3);
}

TEST_F(EndedSessionsGuiTest, PressesOpenWithTheBetterLabelAsTitle) {
    SessionListView view(server.id, DetailRouteView::sessionListServices(model), bus);
    // Expands the section, as the ended rows exist only while it is open.
    view.endedSection()->toggle();
    view.resize(560, 420);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QList<SessionNavigationTarget> opened;
    QObject::connect(&bus, &WindowEventBus::openSession,
                     [&](const SessionNavigationTarget& target) { opened << target; });
    const QList<EndedSessionRow*> rows = view.endedSection()->rows();
    // The row says what a desktop does: a click, the Dismiss button and the Delete key.
    QStringList lines;
    for (const QLabel* label : rows.at(0)->findChildren<QLabel*>())
        lines << label->text();
    EXPECT_TRUE(lines.contains("Ended — the agent exited. Click to reconnect, or dismiss it with "
                               "Dismiss or the Delete key."))
        << lines.join(" | ").toStdString();
    QTest::mouseClick(rows.at(0), Qt::LeftButton);
    QTest::mouseClick(rows.at(1), Qt::LeftButton);
    // Stops the test here if a press was lost, because the lines below index into the list.
    ASSERT_EQ(opened.size(), 2);
    // Without a cached title the target's title stays empty; the session name is not put in its
    // place.
    EXPECT_EQ(opened.at(0),
              (SessionNavigationTarget{server.id, "gone", std::nullopt, std::nullopt}));
    EXPECT_EQ(opened.at(1).title, "Fix the login bug");
    // With Shift held a click selects the row, so the number of opened sessions stays at 2.
    QTest::mouseClick(rows.at(0), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(view.selection().size(), 1);
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(EndedSessionsGuiTest, DismissForgetsTheSessionEverywhere) {
    // With a workspace active the list depends on what is filed in it, so removing the item on
    // dismissal also removes the row.
    model.workspaceListService().setActiveWorkspace(workspace.id);
    SessionListView view(server.id, DetailRouteView::sessionListServices(model), bus);
    view.endedSection()->toggle();
    view.resize(560, 420);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    EndedSessionRow* const gone = view.endedSection()->rows().at(0);
    // The button appears only once the row has focus, which is why the window had to be active
    // first.
    EXPECT_TRUE(gone->dismissButton().isHidden());
    gone->setFocus();
    EXPECT_FALSE(gone->dismissButton().isHidden());
    testing::keepScreenshot(view.grab().toImage(), "session-list-ended");
    // Runs while the row has focus, so the Dismiss button is part of the audit and of the
    // screenshot.
    const auto audit = testing::auditAccessibility(view);
    EXPECT_TRUE(audit.passed()) << audit.report();

    QTest::keyClick(gone, Qt::Key_Delete);
    QCoreApplication::processEvents();
    const SessionStateKey key{server.id, "gone", std::nullopt};
    // One key press has to reach three places: the session is noted as dismissed, leaves the
    // recently used list and is taken out of the workspace, whose items go from 3 to 2.
    EXPECT_TRUE(model.workspaceListService().dismissedEndedSessions().contains(key));
    EXPECT_TRUE(model.favorites().recentlyUsedSessions().get().isEmpty());
    EXPECT_EQ(model.workspaceList().workspaces().get().at(0).items.size(), 2);
    // Filed nowhere now, so the active workspace no longer lists it.
    EXPECT_EQ(endedLabels(view), QStringList({"Fix the login bug"}));

    // Asks for the rows again, as the list changed with the first dismissal. This was the last
    // ended session, so the section hides itself.
    view.endedSection()->rows().at(0)->dismissButton().click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.endedSection()->isHidden());
}

TEST_F(EndedSessionsGuiTest, ArrowsReachTheEndedRowsAndTheMenuKeyOpensDismiss) {
    SessionListView view(server.id, DetailRouteView::sessionListServices(model), bus);
    view.resize(560, 420);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.rows().at(0)->setFocus();
    // The only live row is also the last one, so Down leaves the ordinary rows and lands on the
    // section's header.
    QTest::keyClick(view.rows().at(0), Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), &view.endedSection()->header());
    QTest::keyClick(&view.endedSection()->header(), Qt::Key_Return);
    // The header has to be open before the next Down, or there would be no row to move to.
    ASSERT_TRUE(view.endedSection()->isExpanded());
    QTest::keyClick(&view.endedSection()->header(), Qt::Key_Down);
    EndedSessionRow* const gone = view.endedSection()->rows().at(0);
    ASSERT_EQ(QApplication::focusWidget(), gone);

    QTest::keyClick(gone, Qt::Key_Menu);
    auto* const menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    // The only entry is already active when the menu opens by key, so Return alone is enough to
    // dismiss.
    EXPECT_EQ(menu->activeAction(), menu->actions().at(0));
    QTest::keyClick(menu, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The menu ends in the same place as the Delete key and the button: the session is recorded as
    // dismissed.
    EXPECT_TRUE(model.workspaceListService().dismissedEndedSessions().contains(
        {server.id, "gone", std::nullopt}));
}

} // namespace
} // namespace pelicarte
