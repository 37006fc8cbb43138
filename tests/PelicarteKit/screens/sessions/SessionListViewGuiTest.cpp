/*
 * Checks the session list of one server as a whole: which rows it shows, in what order and with
 * which widgets, and how it answers clicks, keys, scrolling and resizing. The tests feed it from
 * the model's side, publishing listings, sampled states, output tails, workspaces and staleness,
 * and then let the event loop turn before they read the view. A view that has been built keeps
 * following these sources, so one test can publish several times against the same rows. Some views
 * are never shown and are laid out by grabbing them instead. Pictures are kept along the way for
 * looking at.
 */
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/StaleSnapshots.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/mainwindow/DetailRouteView.h"
#include "PelicarteKit/screens/sessions/AuthRetriesPausedBanner.h"
#include "PelicarteKit/screens/sessions/EmptySessionsView.h"
#include "PelicarteKit/screens/sessions/EndedSessionsSection.h"
#include "PelicarteKit/screens/sessions/SessionListView.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/ui/StaleSnapshotBanner.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/windows/SessionWindows.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "Kestrix/view/ColorConversions.h"

#include "support/AccessibilityAudit.h"
#include "support/OnboardingScreenshots.h"
#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// The sampling tells of its writes a turn later, and the list follows a turn after that.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Holds the model, the bus and one saved server for each test. The fixture is declared before the
// reference bound to its make() and outlives the view that a test creates locally.
class SessionListViewGuiTest : public ::testing::Test {
protected:
    SessionListViewGuiTest() : model(fixture.make()) {
        server.id = QUuid::createUuid();
        server.displayName = "box";
        server.hostname = "127.0.0.1";
        testing::saveServers(model.savedServersService(), {server});
    }

    TmuxSession session(const QString& name, std::optional<QString> socket = std::nullopt) {
        TmuxSession s;
        s.name = name;
        s.socketName = socket;
        // An hour old, so a listed session has a plausible creation time in the past.
        s.createdAt = QDateTime::currentDateTimeUtc().addSecs(-3600);
        return s;
    }

    // Publishes the sessions as the complete listing of this server: a session left out of the
    // next call is gone, and the order given is the order expected of the rows.
    void list(const QList<TmuxSession>& sessions) {
        pelicarte::testing::listSessions(model.sessionDirectoryService(), {{server.id, sessions}});
        settle();
    }

    // Reads the labels from the rows' inputs, not from drawn text, so it also works for views that
    // are never shown. Ended sessions are not among rows() and do not turn up here.
    static QStringList labels(const SessionListView& view) {
        QStringList names;
        for (const SessionRow* row : view.rows())
            names << row->inputs().displayLabel;
        return names;
    }

    testing::AppModelFixture fixture;
    AppModel& model;
    WindowEventBus bus;
    Server server;
};

TEST_F(SessionListViewGuiTest, UnknownServerShowsOnlyServerNotFound) {
    SessionListView view(QUuid::createUuid(), DetailRouteView::sessionListServices(model), bus);
    view.show();
    // The label search below asks isVisible(), which is false for any child of a window not yet
    // shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const auto labelsShown = view.findChildren<QLabel*>();
    // findChildren also returns hidden labels, so the text alone would not prove that the message
    // is on screen.
    const bool notFound = std::any_of(labelsShown.cbegin(), labelsShown.cend(), [](QLabel* l) {
        return l->isVisible() && l->text() == "Server not found.";
    });
    EXPECT_TRUE(notFound);
    EXPECT_TRUE(view.rows().isEmpty());
    EXPECT_EQ(view.findChild<EmptySessionsView*>(), nullptr);
}

TEST_F(SessionListViewGuiTest, RowsFollowPublicationsAndAreReusedById) {
    SessionListView view(server.id, DetailRouteView::sessionListServices(model), bus);
    list({session("work-1"), session("work-2", "kc"), session("work-3")});
    ASSERT_EQ(labels(view), QStringList({"work-1", "work-2", "work-3"}));
    // Kept to compare addresses: finding the same pointer after the next publication shows that
    // the row was updated and not built again.
    SessionRow* const kept = view.rows().at(1);

    testing::SampledValues(model.statusSamplingService())
        .states({{{server.id, "work-2", "kc"}, AwaitingState::agentBusy},
                 {{server.id, "work-3", std::nullopt}, AwaitingState::shellAfterAgent}});
    settle();
    // work-3 has fallen back to a shell after its agent, so it leaves the rows and is counted
    // under the "Ended (1)" header instead.
    ASSERT_EQ(labels(view), QStringList({"work-1", "work-2"}));
    EXPECT_EQ(view.rows().at(1), kept);
    EXPECT_EQ(kept->statusWordLabel().text(), "Working…");
    EXPECT_EQ(view.endedSection()->header().text(), "Ended (1)");

    // The ended session's agent starts again: its row comes back and the section goes.
    testing::SampledValues(model.statusSamplingService()).changeStates([&](auto& states) {
        states.insert({server.id, "work-3", std::nullopt}, AwaitingState::agentBusy);
    });
    settle();
    EXPECT_EQ(labels(view), QStringList({"work-1", "work-2", "work-3"}));
    // isHidden() tells whether the section itself was hidden. The view is never shown here, so
    // isVisible() would be false either way.
    EXPECT_TRUE(view.endedSection()->isHidden());
}

// Rows move, go and come back with the listing: the moved ones keep their widgets and lie in the
// listing's order, and a row that comes back is marked if the selection still holds it.
TEST_F(SessionListViewGuiTest, RowsMoveAndGoWithTheListingKeepingTheirWidgets) {
    SessionListView view(server.id, DetailRouteView::sessionListServices(model), bus);
    list({session("work-1"), session("work-2"), session("work-3"), session("work-4")});
    // A copy of the pointers in listing order, work-1 at index 0 to work-4 at index 3, against
    // which the later listings are compared.
    const QList<SessionRow*> first = view.rows();
    ASSERT_EQ(first.size(), 4);
    // A QPointer turns null when its row is destroyed. The plain pointer in first[1] dangles from
    // then on and must not be used again.
    const QPointer<SessionRow> gone = first[1];
    // Selects work-2 while it is still listed; the selection holds its identity, not its widget,
    // and so can outlast the row.
    view.handleRowTap({"work-2", std::nullopt}, {server.id, "work-2", std::nullopt, std::nullopt},
                      Qt::ShiftModifier);

    list({session("work-4"), session("work-1"), session("work-3")});
    // The new order work-4, work-1, work-3 has to be old rows 3, 0 and 2, moved and not replaced.
    EXPECT_EQ(view.rows(), QList<SessionRow*>({first[3], first[0], first[2]}));
    EXPECT_TRUE(gone.isNull());
    list({session("work-3"), session("work-4"), session("work-2"), session("work-1")});
    ASSERT_EQ(labels(view), QStringList({"work-3", "work-4", "work-2", "work-1"}));
    // work-3 and work-1 still have their first widgets after two moves, while work-2 in between
    // had to be built anew.
    EXPECT_EQ(view.rows()[0], first[2]);
    EXPECT_EQ(view.rows()[3], first[0]);
    // The new row for work-2 takes its mark from the selection made before it went; work-4 beside
    // it shows that the mark is not given to all.
    EXPECT_TRUE(view.rows()[2]->property("selected").toBool());
    EXPECT_FALSE(view.rows()[1]->property("selected").toBool());

    view.resize(500, 400);
    // Grabbing lays out the unshown view, without which the y positions compared below would mean
    // nothing.
    view.grab();
    for (int i = 1; i < view.rows().size(); ++i)
        EXPECT_GT(view.rows()[i]->y(), view.rows()[i - 1]->y()) << i;
}

TEST_F(SessionListViewGuiTest, WorkspaceFiltersByExactIdentityWithAFooter) {
    Workspace workspace;
    workspace.id = QUuid::createUuid();
    workspace.name = "Infra";
    // Its socket is left absent, which matches sessions listed on the default socket.
    WorkspaceItem held;
    held.id = QUuid::createUuid();
    held.serverId = server.id;
    held.tmuxSessionName = "work-1";
    WorkspaceItem emptySocket = held;
    emptySocket.id = QUuid::createUuid();
    emptySocket.tmuxSessionName = "work-2";
    // An empty string is not an absent socket, so this item does not match the listed work-2 and
    // the active workspace shows work-1 alone.
    emptySocket.socketName = "";
    workspace.items = {held, emptySocket};
    // Only sessions that another workspace holds count; work-2 and work-5 are in none.
    Workspace other;
    other.id = QUuid::createUuid();
    other.name = "Other";
    for (const QString name : {"work-3", "work-4"}) {
        WorkspaceItem item = held;
        item.id = QUuid::createUuid();
        item.tmuxSessionName = name;
        other.items.append(item);
    }
    model.workspaceListService().replaceWorkspaces({workspace, other});
    model.workspaceListService().setActiveWorkspace(workspace.id);
    SessionListView view(server.id, DetailRouteView::sessionListServices(model), bus);
    list({session("work-1"), session("work-2"), session("work-3"), session("work-4"),
          session("work-5")});
    EXPECT_EQ(labels(view), QStringList({"work-1"}));
    // Of the four hidden sessions, work-3 and work-4 are held by Other, which makes 2.
    EXPECT_EQ(view.footerText(),
              "2 more sessions in other workspaces. Use the workspace picker above to switch.");
    list({session("work-1"), session("work-2"), session("work-5")});
    // work-2 and work-5 are still hidden, but no other workspace holds them, so there is nowhere
    // to switch to and the footer stays empty.
    EXPECT_EQ(view.footerText(), "");
    // The footer's wording for a count of one, checked directly because no listing here leads to
    // it.
    EXPECT_EQ(SessionListView::hiddenSessionsNote(1),
              "1 more session in other workspaces. Use the workspace picker above to switch.");
}

// A workspace that holds another server's session of the same name does not show this one.
TEST_F(SessionListViewGuiTest, AWorkspaceItemOfAnotherServerShowsNothingHere) {
    Workspace workspace;
    workspace.id = QUuid::createUuid();
    WorkspaceItem elsewhere;
    elsewhere.id = QUuid::createUuid();
    // A random id in place of the fixture's server; name and socket match the listed session, so
    // the server alone makes the difference.
    elsewhere.serverId = QUuid::createUuid();
    elsewhere.tmuxSessionName = "work-1";
    workspace.items = {elsewhere};
    model.workspaceListService().replaceWorkspaces({workspace});
    model.workspaceListService().setActiveWorkspace(workspace.id);
    SessionListView view(server.id, DetailRouteView::sessionListServices(model), bus);
    list({session("work-1")});
    EXPECT_TRUE(labels(view).isEmpty());
}

TEST_F(SessionListViewGuiTest, PressesOpenSelectOrAskForAWindow) {
    SessionListView view(server.id, DetailRouteView::sessionListServices(model), bus);
    list({session("work-1"), session("work-2")});
    QList<SessionNavigationTarget> opened;
    QObject::connect(&bus, &WindowEventBus::openSession,
                     [&](const SessionNavigationTarget& target) { opened << target; });
    view.resize(500, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    SessionRow* const first = view.rows().at(0);
    // Shift with a click only selects; nothing may go out on the bus.
    QTest::mouseClick(first, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(view.selection().size(), 1);
    EXPECT_TRUE(opened.isEmpty());
    QTest::mouseClick(first, Qt::LeftButton);
    // A plain click opens the session and drops the selection that the Shift click had made.
    EXPECT_TRUE(view.selection().isEmpty());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0),
              (SessionNavigationTarget{server.id, "work-1", std::nullopt, std::nullopt}));
    // Selects again so that the Control click on the other row has a selection to clear. That
    // click asks for a window of its own, and so the bus count stays at 1.
    QTest::mouseClick(first, Qt::LeftButton, Qt::ShiftModifier);
    QTest::mouseClick(view.rows().at(1), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(view.selection().isEmpty());
    EXPECT_EQ(opened.size(), 1);
    // The session's own window, asked to expand once; the default socket leaves "||" in its id.
    const QString windowId = server.id.toString(QUuid::WithoutBraces).toUpper() + "||work-2";
    // The id is the server's in capitals without braces, the socket and the name, joined by bars;
    // with no socket the two bars meet.
    EXPECT_EQ(model.sessionWindows().sessionWindowExpandSignal().get().epoch(windowId), 1u);
    ASSERT_TRUE(model.sessionWindows().sessionWindowOpenRequest().get());
    QTest::mouseClick(view.rows().at(1), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
    // With both modifiers held Shift wins: the row is selected and the epoch stays at 1, so no
    // further window was asked for.
    EXPECT_EQ(view.selection().size(), 1);
    EXPECT_EQ(model.sessionWindows().sessionWindowExpandSignal().get().epoch(windowId), 1u);

    // From the keyboard, Down moves the focus to the next row and Return opens the focused one,
    // which makes the second target on the bus.
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Down);
    EXPECT_EQ(view.focusWidget(), view.rows().at(1));
    QTest::keyClick(view.rows().at(1), Qt::Key_Return);
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(SessionListViewGuiTest, EmptyServerShowsTheEmptyStateAndPausedBanner) {
    // Paused before the view exists, so the banner has to come from the state found at
    // construction and not from a later change.
    pelicarte::testing::pauseRetries(model.serverConnectionsService(), server.id);
    SessionListView view(server.id, DetailRouteView::sessionListServices(model), bus);
    settle();
    // Before the first listing the server's sessions are unknown, which is not the same as none,
    // so the empty state has to wait.
    EXPECT_EQ(view.findChild<EmptySessionsView*>(), nullptr) << "not listed yet";
    EXPECT_NE(view.findChild<AuthRetriesPausedBanner*>(), nullptr);
    // Sessions that no workspace holds are not in "other workspaces".
    Workspace workspace;
    workspace.id = QUuid::createUuid();
    workspace.name = "Default";
    model.workspaceListService().replaceWorkspaces({workspace});
    // The active workspace holds nothing, so the listed session is filtered out and the empty
    // state shows. Its title is the one for a server without sessions, because no other workspace
    // files this one.
    model.workspaceListService().setActiveWorkspace(workspace.id);
    list({session("unfiled")});
    auto* const unfiled = view.findChild<EmptySessionsView*>();
    ASSERT_NE(unfiled, nullptr);
    EXPECT_EQ(unfiled->titleLabel().text(), "Ready when you are.");
    // Without an active workspace nothing is filtered, so this time the list is empty because the
    // server has no sessions.
    model.workspaceListService().setActiveWorkspace(std::nullopt);
    list({});
    // Not shown: showing an empty page starts a refresh, which would connect.
    view.resize(560, 520);
    // Looked up again, since the view may have replaced the widget in the meantime.
    auto* const empty = view.findChild<EmptySessionsView*>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->titleLabel().text(), "Ready when you are.");
    // The banner and the empty state stand together; neither takes the other's place.
    EXPECT_NE(view.findChild<AuthRetriesPausedBanner*>(), nullptr);
    testing::keepScreenshot(view.grab().toImage(), "session-list-empty");
}

// At the main window's default and smallest detail sizes, and narrower, the empty state and the
// banners above it lay out whole: each text gets the height its wrapped lines need at the width it
// is given, and the icon its whole circle; where the list is short it scrolls.
TEST_F(SessionListViewGuiTest, TheEmptyStateLaysOutWholeAtEverySize) {
    Workspace infra;
    infra.id = QUuid::createUuid();
    infra.name = "Infra";
    Workspace other;
    other.id = QUuid::createUuid();
    other.name = "Other";
    QList<TmuxSession> sessions;
    for (const QString name : {"work-1", "work-2", "work-3"}) {
        WorkspaceItem item;
        item.id = QUuid::createUuid();
        item.serverId = server.id;
        item.tmuxSessionName = name;
        other.items.append(item);
        sessions.append(session(name));
    }
    model.workspaceListService().replaceWorkspaces({infra, other});
    // Infra is empty and active while Other holds all three sessions, which gives the empty state
    // its longer text about other workspaces.
    model.workspaceListService().setActiveWorkspace(infra.id);
    // Puts the paused banner above the empty state, so both have to share the height at each size.
    pelicarte::testing::pauseRetries(model.serverConnectionsService(), server.id);
    SessionListView view(server.id, DetailRouteView::sessionListServices(model), bus);
    list(sessions);
    auto* const empty = view.findChild<EmptySessionsView*>();
    ASSERT_NE(empty, nullptr);
    // Asserted because the size checks below are meant for this wrapped text and would prove
    // little with a shorter one.
    ASSERT_TRUE(empty->subheadLabel().text().startsWith("3 sessions live in your other"));
    // One view goes through all sizes from the largest down, so a height kept from a wider layout
    // would show up as a failure.
    for (const QSize size : {QSize(980, 740), QSize(600, 540), QSize(420, 420), QSize(320, 360)}) {
        view.resize(size);
        // Not shown (showing would connect): grabbing lays the view out as it would be drawn.
        const QImage shot = view.grab().toImage();
        for (QLabel* const text : view.findChildren<QLabel*>()) {
            // Labels without word wrap have no height that depends on their width.
            // isVisibleTo(&view) tells whether a label would show if the view did, while
            // isVisible() would be false for all of them here.
            if (!text->wordWrap() || !text->isVisibleTo(&view))
                continue;
            // A label given fewer pixels than its wrapped lines need would cut off its last line.
            EXPECT_GE(text->height(), text->heightForWidth(text->width()))
                << size.width() << "x" << size.height() << " " << text->text().toStdString();
            // The label's right edge, mapped into the view, may not pass the view's width, or text
            // would run out of sight sideways.
            EXPECT_LE(text->mapTo(&view, QPoint(text->width(), 0)).x(), size.width());
        }
        const auto* const icon = empty->findChild<QLabel*>("emptySessionsIcon");
        ASSERT_NE(icon, nullptr);
        // A layout short of room could squeeze the icon; a size other than 56 by 56 means that its
        // circle is clipped.
        EXPECT_EQ(icon->size(), QSize(56, 56));
        testing::keepScreenshot(
            shot, QStringLiteral("session-list-empty-%1x%2").arg(size.width()).arg(size.height()));
    }
}

TEST_F(SessionListViewGuiTest, ListLookedAtAndReachedByTheKeyboard) {
    SessionListView view(server.id, DetailRouteView::sessionListServices(model), bus);
    TmuxSession attached = session("work-1");
    attached.isAttached = true;
    // work-3 gets no sampled state below, so the picture and the audit also cover a row without a
    // state word.
    list({attached, session("work-2", "kc"), session("work-3")});
    testing::SampledValues(model.statusSamplingService())
        .states({{{server.id, "work-1", std::nullopt}, AwaitingState::agentBusy},
                 {{server.id, "work-2", "kc"}, AwaitingState::agentAwaitingDecision}});
    settle();
    view.resize(560, 360);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    testing::keepScreenshot(view.grab().toImage(), "session-list");
    // The accessible name joins label and state word, so a screen reader gets both from the row
    // itself.
    EXPECT_EQ(view.rows().at(0)->accessibleName(), "work-1, Working…");
    const auto audit = testing::auditAccessibility(view);
    EXPECT_TRUE(audit.passed()) << audit.report();

    // The toolbar's icon buttons are named and reached with Tab.
    QStringList toolbarNames;
    for (QAction* action : view.toolbar().actions()) {
        // The action has no focus or accessible name of its own; both belong to the button that
        // the toolbar made for it.
        QWidget* const button = view.toolbar().widgetForAction(action);
        toolbarNames << button->accessibleName();
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
    }
    // Compares the full list in order, so a button added without an entry here, or without a name,
    // fails the test.
    EXPECT_EQ(toolbarNames, QStringList({"New session", "Refresh sessions"}));

    // The row's menu opens from the keyboard with its first entry ready for the arrows.
    QTest::keyClick(view.rows().at(1), Qt::Key_Menu);
    auto* const menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // Opened with the mouse, a menu has no active entry; opened by key it needs one, or the first
    // arrow press would be spent on choosing it.
    EXPECT_EQ(menu->activeAction()->text(), "Open in new window");
    testing::keepScreenshot(menu->grab().toImage(), "session-row-menu");
    // An open popup grabs keyboard and mouse, so it is closed before the view goes away.
    menu->close();
}

TEST_F(SessionListViewGuiTest, AStaleServersRowsSayTheirStateIsASnapshot) {
    SessionListView view(server.id, DetailRouteView::sessionListServices(model), bus);
    list({session("work-1"), session("work-2")});
    testing::SampledValues(model.statusSamplingService())
        .states({{{server.id, "work-1", std::nullopt}, AwaitingState::agentBusy},
                 {{server.id, "work-2", std::nullopt}, AwaitingState::agentAwaitingDecision}});
    // Two minutes back, so the time in the texts is that of the last fresh state and not of the
    // moment of drawing.
    const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-120);
    model.staleSnapshotsService().noteStaleSince(server.id, since);
    settle();
    view.resize(560, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    testing::keepScreenshot(view.grab().toImage(), "session-list-stale");
    // Built with the same shortTime() the rows are expected to use, so the check does not depend
    // on the machine's locale or time zone.
    const QString asOf = " (as of " + StaleSnapshotBanner::shortTime(since) + ")";
    SessionRow* const working = view.rows().at(0);
    EXPECT_EQ(working->statusWordLabel().text(), "Working…" + asOf);
    EXPECT_EQ(working->accessibleName(), "work-1, Working…" + asOf);
    // A stale state may not wear the colour of a live one, even though the word itself still says
    // "Working…".
    EXPECT_NE(working->statusWordLabel().palette().color(QPalette::WindowText),
              SessionRow::statusColor(AwaitingState::agentBusy));
    EXPECT_TRUE(working->toolTip().contains(StaleSnapshotBanner::message(since)));

    model.staleSnapshotsService().noteFresh(server.id);
    settle();
    // Once the server is fresh the suffix goes and the word stands alone again, without a new
    // listing or sampling.
    EXPECT_EQ(view.rows().at(1)->statusWordLabel().text(), "Waiting for your input");
    // Exact equality works for the busy colour because it is readable on the list as it is; the
    // orange and green ones are darkened, as the next test shows.
    EXPECT_EQ(view.rows().at(0)->statusWordLabel().palette().color(QPalette::WindowText),
              SessionRow::statusColor(AwaitingState::agentBusy));
}

// On the light list the orange and green state words are drawn dark enough to read at the
// terminal's minimum; the blue one reads already and keeps its colour.
TEST_F(SessionListViewGuiTest, StateWordsReadOnTheList) {
    SessionListView view(server.id, DetailRouteView::sessionListServices(model), bus);
    list({session("busy"), session("asking"), session("done")});
    // The flag tells whether the drawn colour has to differ from statusColor(). The order is that
    // of the listing, since the loop below uses one index for both rows and states.
    const std::pair<AwaitingState, bool> states[] = {{AwaitingState::agentBusy, false},
                                                     {AwaitingState::agentAwaitingDecision, true},
                                                     {AwaitingState::agentReady, true}};
    testing::SampledValues(model.statusSamplingService())
        .states({{{server.id, "busy", std::nullopt}, states[0].first},
                 {{server.id, "asking", std::nullopt}, states[1].first},
                 {{server.id, "done", std::nullopt}, states[2].first}});
    settle();
    view.resize(560, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QImage picture = view.grab().toImage();
    for (int row = 0; row < 3; ++row) {
        const QLabel& word = view.rows().at(row)->statusWordLabel();
        // Takes the background from the picture, two pixels left of the word's corner, where no
        // letter is drawn, so contrast is measured against what is really painted there.
        const QColor list = picture.pixelColor(word.mapTo(&view, QPoint(0, 0)) - QPoint(2, 0));
        const QColor shown = word.palette().color(QPalette::WindowText);
        const QColor written = SessionRow::statusColor(states[row].first);
        EXPECT_GE(kestrix::ColorConversions::contrastRatio(shown, list), 1.98) << row;
        // Darkening has to happen where it is needed and nowhere else: expected for orange and
        // green, and a failure for blue.
        EXPECT_EQ(shown != written, states[row].second) << row;
        // Only the lightness may change; a hue within 3 degrees keeps the colour recognisable as
        // that of its state.
        EXPECT_NEAR(shown.hsvHue(), written.hsvHue(), 3) << row;
    }
    testing::keepScreenshot(picture, "session-list-state-words");
}

// A row out of view holds a new state and output line, named at once for assistive technology,
// and draws them once it is scrolled into view; a row in view draws them at once.
TEST_F(SessionListViewGuiTest, ARowOutOfViewDrawsItsChangesWhenScrolledIntoView) {
    SessionListView view(server.id, DetailRouteView::sessionListServices(model), bus);
    QList<TmuxSession> sessions;
    // Thirty rows in a view 300 pixels high leave the last one well below the visible part.
    for (int i = 0; i < 30; ++i)
        sessions << session(QStringLiteral("work-%1").arg(i));
    list(sessions);
    view.resize(560, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Both tails end in "linking", and the row is expected to show that last line. The first and
    // the last row get the same news, so only their place in the view sets them apart.
    for (const char* name : {"work-0", "work-29"})
        model.statusSamplingService().noteScrollbackTail({server.id, name, std::nullopt},
                                                         QStringLiteral("$ make\nlinking"));
    testing::SampledValues(model.statusSamplingService())
        .states({{{server.id, "work-0", std::nullopt}, AwaitingState::agentBusy},
                 {{server.id, "work-29", std::nullopt}, AwaitingState::agentBusy}});
    settle();
    const SessionRow& shown = *view.rows().first();
    SessionRow& below = *view.rows().last();
    EXPECT_EQ(shown.lastOutputLabel().fullText(), "linking");
    EXPECT_EQ(shown.statusWordLabel().text(), "Working…");
    // The name is already up to date while the two drawn labels below still hold nothing, so
    // assistive technology does not wait for scrolling.
    EXPECT_EQ(below.accessibleName(), "work-29, Working…");
    EXPECT_EQ(below.lastOutputLabel().fullText(), "");
    EXPECT_TRUE(below.statusWordLabel().isHidden());

    auto* const scroll = view.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // Measured while the output line is still missing, to compare with the height after it is
    // drawn.
    const int low = below.height();
    scroll->ensureWidgetVisible(&below);
    // Read straight after scrolling, with no turn of the event loop between, so the row has to
    // fill its labels in answer to the scroll itself.
    EXPECT_EQ(below.lastOutputLabel().fullText(), "linking");
    EXPECT_EQ(below.statusWordLabel().text(), "Working…");
    EXPECT_FALSE(below.statusWordLabel().isHidden());
    // Its output line makes it taller once the row, the list and the scroll area are laid out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return below.height() > low; }, 5000));
    // The layout has to give the row all the height it now asks for, not just some more than
    // before.
    EXPECT_EQ(below.height(), below.sizeHint().height());
    testing::keepScreenshot(view.grab().toImage(), "session-list-scrolled-into-view");
}

// A sweep that moves every session's activity time and one session's tail and state, among a
// hundred: that one row reads its tail again and redraws; the others keep what they worked out
// (a planted headline stays) and draw nothing (a planted tooltip stays), though they hold the
// new listing.
TEST_F(SessionListViewGuiTest, OneSessionsChangeAmongAHundredRedrawsThatRowAlone) {
    SessionListView view(server.id, DetailRouteView::sessionListServices(model), bus);
    QList<TmuxSession> sessions;
    for (int i = 0; i < 100; ++i) {
        sessions << session(QStringLiteral("work-%1").arg(i));
        // The tails are noted before the listing, so each row starts with its own last line, such
        // as "building part 7" for row 7.
        model.statusSamplingService().noteScrollbackTail(
            {server.id, sessions.last().name, std::nullopt},
            QStringLiteral("$ make\nbuilding part %1").arg(i));
    }
    list(sessions);
    ASSERT_EQ(view.rows().size(), 100);
    EXPECT_EQ(view.rows().at(7)->lastOutputLabel().fullText(), "building part 7");
    // The planted values are marks: a row that reads its tail again overwrites the output line,
    // and one that redraws overwrites the tooltip.
    for (SessionRow* row : view.rows()) {
        SessionRow::Inputs planted = row->inputs();
        planted.lastOutputLine = QStringLiteral("planted");
        row->setInputs(planted);
        // Set after setInputs(), since a redraw caused by the planted line would write the tooltip
        // over again.
        row->setToolTip(QStringLiteral("planted"));
    }

    const QDateTime active = QDateTime::currentDateTimeUtc();
    // Gives every session the same new time, so all hundred listings differ from before and no row
    // is left alone merely because its session is equal.
    for (TmuxSession& moved : sessions)
        moved.lastActivityAt = active;
    model.statusSamplingService().noteScrollbackTail({server.id, "work-42", std::nullopt},
                                                     QStringLiteral("$ make\nlinking"));
    // Calls listSessions directly because list() would settle in between; here the listing, the
    // tail and the state reach the view together as one sweep.
    pelicarte::testing::listSessions(model.sessionDirectoryService(), {{server.id, sessions}});
    testing::SampledValues(model.statusSamplingService())
        .states({{{server.id, "work-42", std::nullopt}, AwaitingState::agentBusy}});
    settle();
    QStringList readAgain;
    QStringList redrawn;
    for (const SessionRow* row : view.rows()) {
        // Leaving a row undrawn does not excuse it from taking the new session data, which each of
        // them has to hold.
        EXPECT_EQ(row->inputs().session.lastActivityAt, active);
        if (row->inputs().lastOutputLine != QStringLiteral("planted"))
            readAgain << row->inputs().session.name + ": " + row->lastOutputLabel().fullText();
        if (row->toolTip() != QStringLiteral("planted"))
            redrawn << row->inputs().session.name;
    }
    // Joined into one string so that a failure names every row that did too much; the expected
    // text also shows that work-42 read its new tail.
    EXPECT_EQ(readAgain.join(", ").toStdString(), "work-42: linking");
    EXPECT_EQ(redrawn.join(", ").toStdString(), "work-42");
    EXPECT_EQ(view.rows().at(42)->statusWordLabel().text(), "Working…");
}

} // namespace
} // namespace pelicarte
