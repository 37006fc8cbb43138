/*
 * Drives the Find sheet over a model filled by hand, with no server behind it. The fixture lists
 * one server and one past conversation; a test adds open sessions or pane text, calls showSheet(),
 * types into the query field and reads the rows back. Search results wait on delays, which moves
 * when a test advances it, so the typing delay can be checked to the millisecond. What the sheet
 * opens is seen as signals on bus or as a change in the session windows. Opening something closes
 * the sheet and clears the QPointer, so a test that goes on calls showSheet() again.
 */
#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/icons/StatusDot.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/find/FindResultRow.h"
#include "PelicarteKit/screens/find/FindSessionsView.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/windows/SessionWindows.h"

#include "../../ui/ManualDelayedActions.h"
#include "PelicarteKit/model/AppModel.h"
#include "support/AccessibilityAudit.h"
#include "support/OnboardingScreenshots.h"
#include "support/WaitUntil.h"
#include "support/model/AppModelFixture.h"
#include "support/model/DetachedListing.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using namespace std::chrono_literals;

// A session without a title keeps an empty optional, which is not the same as an empty title: the
// opened target later reports it as having none.
TmuxSession findTestSession(const QString& name, std::optional<QString> title = std::nullopt) {
    TmuxSession session;
    session.name = name;
    session.title = std::move(title);
    return session;
}

class FindSessionsViewGuiTest : public ::testing::Test {
protected:
    FindSessionsViewGuiTest() : model(fixture.make()) {
        server = testing::namedServer("Alpha");
        testing::saveServers(model.savedServersService(), {server});
        // Something past is known, so opening the sheet starts no refresh.
        past.serverId = server.id;
        past.entry.sessionId = "conv-1";
        past.entry.title = "old needle chat";
        past.entry.subtitle = "10 min ago · 3 msgs · ~/src/api";
        testing::listDetachedRoster(model.detachedConversationsService(), {past});
    }

    // The sheet, shown and focused, on the test's clock.
    FindSessionsView& showSheet() {
        // Nothing held, whatever earlier tests left in the application's modifier state.
        sheet = new FindSessionsView(
            FindSessionSearch::Sources::of(model), model.sessionWindowsAsking(), bus,
            {.scheduling = &delays, .clock = fixture.nowClock, .modifiers = [] {
                 return Qt::KeyboardModifiers();
             }});
        // The window must be active before keys are sent, or focus checks and key handling would
        // depend on the desktop. The returned reference is valid until the sheet closes, which
        // opening a row or pressing Escape brings about.
        sheet->show();
        sheet->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet));
        QCoreApplication::processEvents();
        return *sheet;
    }

    // One text for each result row, in order, with the divider left out. Rows past the ninth give
    // an empty string, so the size still equals the number of rows.
    static QStringList badges(const FindSessionsView& view) {
        QStringList texts;
        for (FindResultRow* row : view.rows())
            texts << row->findChild<QLabel*>("findNumberBadge")->text();
        return texts;
    }

    // Each list row as it reads: the divider, or a row's badge, title, second line, status and
    // accessible name.
    static QStringList described(const FindSessionsView& view) {
        QStringList lines;
        for (int i = 0; i < view.list().count(); ++i) {
            QListWidgetItem* const item = view.list().item(i);
            const auto* const row = qobject_cast<FindResultRow*>(view.list().itemWidget(item));
            // An item whose widget is not a result row is the divider, which is identified by the
            // name in its user data.
            if (!row) {
                lines << item->data(Qt::UserRole).toString();
                continue;
            }
            // The status is written as the number of its enum value, or as a dash when the row has
            // no dot or the dot has no state. Two sheets can then be compared as plain text.
            const StatusDot* const dot = row->findChild<StatusDot*>();
            lines << QStringList{row->findChild<QLabel*>("findNumberBadge")->text(),
                                 row->findChild<QLabel*>("findRowTitle")->text(), row->secondLine(),
                                 dot && dot->inputs().state
                                     ? QString::number(int(*dot->inputs().state))
                                     : QString("-"),
                                 item->data(Qt::AccessibleTextRole).toString()}
                         .join(" | ");
        }
        return lines;
    }

    void TearDown() override { delete sheet; }

    // The fixture must be declared before the model reference, since members are initialised in
    // this order and the constructor gets the model from the fixture.
    testing::AppModelFixture fixture;
    AppModel& model;
    testing::ManualDelayedActions delays;
    WindowEventBus bus;
    Server server;
    DetachedConversationRef past;
    QPointer<FindSessionsView> sheet;
};

TEST_F(FindSessionsViewGuiTest, TypedRowCommandOpensTheSecondRowAcrossTheDivider) {
    pelicarte::testing::listSessions(
        model.sessionDirectoryService(),
        {{server.id, {findTestSession("notes", "needle notes"), findTestSession("build")}}});
    // Nothing past: only the open sessions match.
    testing::listDetachedRoster(model.detachedConversationsService(), {});
    PaneTail tail;
    tail.sessionName = "build";
    // The row quotes this tail on one line: the line breaks become spaces and the space after the
    // prompt is dropped, giving "make all needle-42 passed $".
    tail.tail = "make all\nneedle-42 passed\n$ ";
    model.statusSamplingService().applyPaneTails({tail}, server.id);
    FindSessionsView& view = showSheet();
    QList<SessionNavigationTarget> opened;
    QObject::connect(&bus, &WindowEventBus::openSession,
                     [&](const SessionNavigationTarget& target) { opened << target; });

    QTest::keyClicks(&view.queryField(), "needle");
    delays.advance(150ms);
    // The title match and the pane match make two rows but three list items, with the divider at
    // item 1. That is why "press 2" below has to reach the row at item 2.
    ASSERT_EQ(view.rows().size(), 2);
    EXPECT_EQ(view.rows()[0]->item().matchClass, FindSessionSearch::MatchClass::title);
    EXPECT_EQ(view.list().item(1)->data(Qt::UserRole), "find-content-matches-divider");
    EXPECT_EQ(view.rows()[1]->secondLine(), "\"make all needle-42 passed $\" on Alpha");
    EXPECT_EQ(badges(view), (QStringList{"press 1", "press 2"}));
    testing::keepScreenshot(view.grab().toImage(), "find-sheet-results");

    QTest::keyClicks(&view.queryField(), " press 2");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].sessionName, "build");
    EXPECT_EQ(opened[0].title.value_or("none"), "none");
    EXPECT_EQ(view.queryField().text(), "needle");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet; }));
}

TEST_F(FindSessionsViewGuiTest, WordsThatAreNoCommandStayInTheQuery) {
    pelicarte::testing::listSessions(model.sessionDirectoryService(),
                                     {{server.id, {findTestSession("a")}}});
    testing::listDetachedRoster(model.detachedConversationsService(), {});
    FindSessionsView& view = showSheet();
    int opened = 0;
    QObject::connect(&bus, &WindowEventBus::openSession, [&] { ++opened; });
    // Zero, ten, a spelled ten, a trailing full stop and a longer word ending in "press" are not
    // commands. "press 5" has the right form, but there is one session, so no fifth row exists to
    // open. In all these cases the text must stay in the field as it was set.
    for (const char* text :
         {"press 0", "press 10", "press ten", "press 2.", "express 2", "press 5"}) {
        view.queryField().setText(text);
        EXPECT_EQ(view.queryField().text(), text);
    }
    EXPECT_EQ(opened, 0);
    // Case does not matter and the number may be a word. The session opens as soon as the text is
    // set, with no step of the delay in between.
    view.queryField().setText("PRESS ONE");
    EXPECT_EQ(opened, 1);
}

TEST_F(FindSessionsViewGuiTest, ListSettlesOnce150MsAfterTheLastKeystrokeAndClearsAtOnce) {
    pelicarte::testing::listSessions(
        model.sessionDirectoryService(), {{server.id, {findTestSession("abc"), findTestSession("xyz")}}});
    FindSessionsView& view = showSheet();
    // The count of list updates shows whether the list was rebuilt at all, which the rows alone
    // could not tell. The keys fall at 0, 100 and 200 ms and each restarts the delay, so nothing
    // may change at 349 ms and the one update comes at 350 ms.
    const int before = view.listRevision();
    QTest::keyClicks(&view.queryField(), "a");
    delays.advance(100ms);
    QTest::keyClicks(&view.queryField(), "b");
    delays.advance(100ms);
    QTest::keyClicks(&view.queryField(), "c");
    delays.advance(149ms);
    EXPECT_EQ(view.listRevision(), before);
    // Still the unfiltered list: the two sessions and the past conversation.
    EXPECT_EQ(view.rows().size(), 3);
    delays.advance(1ms);
    EXPECT_EQ(view.listRevision(), before + 1);
    EXPECT_EQ(view.debouncedQuery(), "abc");
    EXPECT_EQ(view.rows().size(), 1);
    EXPECT_TRUE(view.clearButton().isVisible());
    // Clearing skips the delay: the next update is counted with no advance of the clock, and all
    // three rows are back.
    view.clearButton().click();
    EXPECT_EQ(view.listRevision(), before + 2);
    EXPECT_EQ(view.rows().size(), 3);
    EXPECT_FALSE(view.clearButton().isVisible());

    // No match: the hint replaces the list and its footer.
    QTest::keyClicks(&view.queryField(), "qqq");
    delays.advance(150ms);
    EXPECT_FALSE(view.footer().isVisible());
    EXPECT_EQ(view.emptyHintTitle().text(), "No matches.");
    testing::keepScreenshot(view.grab().toImage(), "find-sheet-no-matches");
}

TEST_F(FindSessionsViewGuiTest, TwelveRowsShowNineBadgesAndReturnOpensTheLiveTop) {
    QList<TmuxSession> sessions;
    // The numbers are padded to two digits, s00 to s11, which makes twelve names with an "s". The
    // thirteenth session, zeta, has none, so it stays out of the list until the query changes.
    for (int i = 0; i < 12; ++i)
        sessions << findTestSession(QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0')));
    sessions << findTestSession("zeta");
    pelicarte::testing::listSessions(model.sessionDirectoryService(), {{server.id, sessions}});
    testing::listDetachedRoster(model.detachedConversationsService(), {});
    FindSessionsView& view = showSheet();
    view.setSourceScope(FindSessionSourceScope::open);
    QTest::keyClicks(&view.queryField(), "s");
    delays.advance(150ms);
    const QStringList shown = badges(view);
    ASSERT_EQ(shown.size(), 12);
    // Indexes count from 0, so index 8 is the ninth row and the last with a badge. The tenth is
    // listed like the others, with an empty badge.
    EXPECT_EQ(shown[8], "press 9");
    EXPECT_EQ(shown[9], "");
    QList<SessionNavigationTarget> opened;
    QObject::connect(&bus, &WindowEventBus::openSession,
                     [&](const SessionNavigationTarget& target) { opened << target; });
    // The list still shows "s"; Return acts on the text now in the field.
    view.queryField().setText("zeta");
    // The delay is not advanced after the text changes, so opening zeta shows that Return searches
    // afresh and does not take the first row on screen.
    QTest::keyClick(&view.queryField(), Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].sessionName, "zeta");
}

TEST_F(FindSessionsViewGuiTest, CtrlClickOpensTheSessionWindowAndPastRowsPostTheirRef) {
    pelicarte::testing::listSessions(model.sessionDirectoryService(),
                                     {{server.id, {findTestSession("solo")}}});
    FindSessionsView& view = showSheet();
    ASSERT_EQ(view.rows().size(), 2);
    QList<QVariantMap> recovered;
    QObject::connect(&bus, &WindowEventBus::requestRecoverDetached,
                     [&](const QVariantMap& info) { recovered << info; });
    // The past conversation is 10 minutes old, the session never used: it comes first.
    FindResultRow* const pastRow = view.rows()[0];
    ASSERT_TRUE(pastRow->item().detached());
    EXPECT_EQ(pastRow->secondLine(), "3 msgs · ~/src/api · on Alpha");
    QTest::mouseClick(view.rows()[1], Qt::LeftButton, Qt::ControlModifier);
    // Window ids have the same form as session keys: the server id in upper case without braces,
    // two bars, the session name. An epoch of 1 means that the window was asked for once.
    const QString windowId = server.id.toString(QUuid::WithoutBraces).toUpper() + "||solo";
    EXPECT_EQ(model.sessionWindows().sessionWindowExpandSignal().get().epoch(windowId), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet; }));

    // The first sheet closed when its row was opened, so the plain click needs a new one. A single
    // recorded request at the end also shows that the Ctrl-click on the session asked for no
    // recovery.
    FindSessionsView& again = showSheet();
    QTest::mouseClick(again.rows()[0], Qt::LeftButton);
    ASSERT_EQ(recovered.size(), 1);
    EXPECT_EQ(recovered[0].value("ref").value<DetachedConversationRef>(), past);
    EXPECT_EQ(recovered[0].size(), 1);
}

TEST_F(FindSessionsViewGuiTest, KeyboardAloneTypesMovesOpensAndCloses) {
    pelicarte::testing::listSessions(
        model.sessionDirectoryService(), {{server.id, {findTestSession("one"), findTestSession("two")}}});
    testing::listDetachedRoster(model.detachedConversationsService(), {});
    FindSessionsView& view = showSheet();
    EXPECT_TRUE(view.queryField().hasFocus());
    const auto audit = testing::auditAccessibility(view);
    EXPECT_TRUE(audit.passed()) << audit.report();
    // Puts the focus back in the field, so the keys below start there whatever the audit did.
    view.queryField().setFocus();
    QList<SessionNavigationTarget> opened;
    QObject::connect(&bus, &WindowEventBus::openSession,
                     [&](const SessionNavigationTarget& target) { opened << target; });
    // The first Down moves from the field into the list, with the first row current. The second
    // Down, sent to the list, reaches "two".
    QTest::keyClick(&view.queryField(), Qt::Key_Down);
    EXPECT_TRUE(view.list().hasFocus());
    QTest::keyClick(&view.list(), Qt::Key_Down);
    QTest::keyClick(&view.list(), Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].sessionName, "two");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet; }));

    FindSessionsView& next = showSheet();
    QTest::keyClick(&next.queryField(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet; }));
}

// An open sheet follows each change row by row: a new status redraws its row's dot, a session
// that starts to match gets a row of its own, the badges and the divider move along, and the list
// then reads as a sheet opened afresh on the same state.
TEST_F(FindSessionsViewGuiTest, RowsFollowEachChangeInPlaceAndReadAsAFreshSheet) {
    testing::listSessions(model.sessionDirectoryService(),
                          {{server.id, {findTestSession("api"), findTestSession("docs")}}});
    PaneTail tail;
    tail.sessionName = "docs";
    tail.tail = "grep needle\n$ ";
    model.statusSamplingService().applyPaneTails({tail}, server.id);
    FindSessionsView& view = showSheet();
    QTest::keyClicks(&view.queryField(), "needle");
    delays.advance(150ms);
    const QList<FindResultRow*> rows = view.rows();
    ASSERT_EQ(rows.size(), 2);
    // Guarded pointers turn null if a row is destroyed. A row that was rebuilt instead of updated
    // then fails the comparisons below and leaves no dangling address that might match by chance.
    const QPointer<FindResultRow> pastRow = rows[0];
    const QPointer<FindResultRow> docsRow = rows[1];
    EXPECT_EQ(view.list().item(1)->data(Qt::UserRole), "find-content-matches-divider");

    testing::SampledValues(model.statusSamplingService()).changeStates([&](auto& states) {
        states.insert({server.id, "docs", std::nullopt}, AwaitingState::agentAwaitingDecision);
    });
    // Nothing is typed and the delay is not advanced: the sheet has to pick the change up from the
    // model by itself, in its own time.
    ASSERT_TRUE(testing::waitUntil([&] {
        return docsRow->findChild<StatusDot*>()->inputs().state ==
               AwaitingState::agentAwaitingDecision;
    }));
    EXPECT_EQ(view.rows(), (QList<FindResultRow*>{pastRow, docsRow}));

    testing::listSessions(
        model.sessionDirectoryService(),
        {{server.id,
          {findTestSession("api"), findTestSession("docs"), findTestSession("needle-fix")}}});
    ASSERT_TRUE(testing::waitUntil([&] { return view.rows().size() == 3; }));
    // The new session matches by name, so it goes above the divider and between the two old rows.
    // The docs row keeps its widget but moves from index 1 to 2, and the divider moves from item 1
    // to 2.
    EXPECT_EQ(view.rows()[0], pastRow);
    EXPECT_EQ(view.rows()[2], docsRow);
    EXPECT_EQ(badges(view), (QStringList{"press 1", "press 2", "press 3"}));
    const QStringList followed = described(view);
    EXPECT_EQ(followed[2], "find-content-matches-divider");
    testing::keepScreenshot(view.grab().toImage(), "find-sheet-followed");

    // The texts in followed were copied before this, and view must not be used after it. A sheet
    // built anew on the same state then has to read the same, line by line.
    delete sheet;
    FindSessionsView& fresh = showSheet();
    QTest::keyClicks(&fresh.queryField(), "needle");
    delays.advance(150ms);
    EXPECT_EQ(described(fresh).join("\n").toStdString(), followed.join("\n").toStdString());
    testing::keepScreenshot(fresh.grab().toImage(), "find-sheet-fresh");
}

} // namespace
} // namespace pelicarte
