/*
 * Builds single session rows over a model fixture and checks what they say, show and do. A test
 * sets stars, focus, samples or select mode on the shared fixture, makes a row for a session
 * reference with options, and reads its text, badges, accessibility data or menu. Actions come out
 * in two places: opens inside the window and menu requests go to the event bus, and new windows
 * are appended to a list. The selection model decides whether a click opens a session or ticks it,
 * so tests enter select mode before they check ticks.
 */
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/groups/GroupEntriesModel.h"
#include "PelicarteKit/screens/groups/PseudoWorkspaceEntryRow.h"
#include "PelicarteKit/screens/groups/SessionSelectionModel.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/windows/SessionWindows.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "EntryRowEnvironment.h"

#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using Row = PseudoWorkspaceEntryRow;

// What a menu lists, a submenu as "> title" and a divider as "--".
QStringList entryRowMenuLines(const QMenu& menu) {
    // A separator is tested for first and a submenu second, so each action gives exactly one line
    // and the list keeps the menu's order.
    QStringList lines;
    for (const QAction* action : menu.actions())
        lines << (action->isSeparator() ? QStringLiteral("--")
                  : action->menu()      ? "> " + action->text()
                                        : action->text());
    return lines;
}

class PseudoWorkspaceEntryRowGuiTest : public ::testing::Test {
protected:
    // The fixture has to be made before its services are used. The server is saved next, and then
    // two sessions are listed under its id, so rows for "work" and "busy-one" stand for live
    // sessions.
    PseudoWorkspaceEntryRowGuiTest() {
        fixture.make();
        server = testing::namedServer("rows");
        testing::saveServers(fixture.savedServersService(), {server});
        listed({"work", "busy-one"});
    }

    void listed(const QStringList& names) {
        QList<TmuxSession> sessions;
        for (const QString& name : names) {
            TmuxSession session;
            session.name = name;
            sessions.append(session);
        }
        pelicarte::testing::listSessions(fixture.sessionDirectoryService(), {{server.id, sessions}});
    }
    SessionRef ref(const QString& name, std::optional<AwaitingState> state = std::nullopt,
                   std::optional<QString> socket = std::nullopt) const {
        return {server.id, name, socket, state, std::nullopt};
    }
    // The row gets a size but is not shown, so tests ask about its parts with isVisibleTo the row.
    // The size also puts the mouse position (20, 8) inside it.
    std::unique_ptr<Row> row(const SessionRef& session, Row::Options options = {}) {
        auto made = std::make_unique<Row>(environment(), session, std::move(options));
        made->resize(280, 40);
        return made;
    }
    Row::Environment environment() {
        return testing::entryRowEnvironment(
            fixture, bus, focus, selection,
            [this](const SessionWindowKey& key) { opened.append(key); });
    }

    // The rows are locals of each test and are destroyed before these members, whose services,
    // bus, focus and selection they work with.
    testing::AppModelFixture fixture;
    Server server;
    WindowEventBus bus;
    WindowFocus focus;
    SessionSelectionModel selection;
    QList<SessionWindowKey> opened;
};

TEST_F(PseudoWorkspaceEntryRowGuiTest, TheAccessibilityValueNamesEachPartUnderItsCondition) {
    fixture.favoritesService().setStar(server.id, "work", std::nullopt, 3);
    focus.set(server.id, "work", std::nullopt);
    // The row meets three conditions at once: it is the focused session, it has a star with
    // priority 3, and its agent is busy. The value names them in that order, joined by commas.
    const std::unique_ptr<Row> current =
        row(ref("work", AwaitingState::agentBusy), {.markStarred = true});
    EXPECT_EQ(current->accessibilityRowValue(),
              "Current session, Priority 3 favorite, Blue dot — the agent is actively working. "
              "Nothing for you to do; leave it running.");
    EXPECT_TRUE(current->favoriteBadge()->isVisibleTo(current.get()));
    EXPECT_EQ(current->favoriteBadge()->toolTip(), "Priority 3 favorite");

    const SessionStateKey key{server.id, "busy-one", std::nullopt};
    // Each call replaces the sampled count and then builds a new row, so the text comes from that
    // count. One gives the singular "sub-agent" and three the plural.
    const auto subagents = [&](qint64 count) {
        testing::SampledValues(fixture.statusSamplingService()).runningSubagents({{key, count}});
        return row(ref("busy-one", AwaitingState::agentReady))->accessibilityRowValue();
    };
    EXPECT_TRUE(
        subagents(1).endsWith("ready for your next instruction., 1 sub-agent still running"))
        << subagents(1).toStdString();
    EXPECT_TRUE(subagents(3).endsWith(", 3 sub-agents still running"));
    // The counts are cleared so that the "busy-one" rows below do not carry a sub-agent part.
    testing::SampledValues(fixture.statusSamplingService()).runningSubagents({});

    // Broken, select mode, socket and subtitle in that order; an empty socket says nothing.
    selection.enterSelectMode();
    const std::unique_ptr<Row> broken =
        row(ref("busy-one", AwaitingState::shellAfterAgent, "kc"),
            {.isBroken = true, .subtitle = QString("Helps with builds")});
    EXPECT_EQ(broken->accessibilityRowValue(),
              "Broken connection, Broken-plug marker — the agent quit or the connection dropped. "
              "Reopen the session to reconnect it., Not selected, Socket kc, Helps with builds");
    EXPECT_EQ(broken->accessibilityHint(), "Toggle selection");
    // With no state, no subtitle and an empty socket, only the select mode part is left.
    const std::unique_ptr<Row> emptySocket = row(ref("busy-one", std::nullopt, ""));
    EXPECT_EQ(emptySocket->accessibilityRowValue(), "Not selected");
    selection.exitSelectMode();
    // The row was made in select mode, so it is refreshed after the mode ends and before its hint
    // is read again.
    emptySocket->refresh();
    EXPECT_EQ(emptySocket->accessibilityHint(), "Open session");
}

TEST_F(PseudoWorkspaceEntryRowGuiTest, NamesBadgesHeightsAndTheCurrentRow) {
    // An empty override counts as none, and the name falls back to the label that the session
    // labels give.
    const std::unique_ptr<Row> overridden = row(ref("work"), {.labelOverride = QString("")});
    EXPECT_EQ(overridden->displayName(),
              fixture.sessionLabels().displayLabel(server.id, "work", std::nullopt, std::nullopt));
    EXPECT_EQ(overridden->minimumHeight(), 32);
    // A subtitle that is present but empty still takes the two-line height of 44. Only a row with
    // no subtitle at all has 32.
    EXPECT_EQ(row(ref("work"), {.subtitle = QString("")})->minimumHeight(), 44);
    const std::unique_ptr<Row> twoLines = row(ref("work"), {.subtitle = QString("Second")});
    EXPECT_EQ(twoLines->minimumHeight(), 44);
    EXPECT_TRUE(twoLines->subtitleLabel()->isVisibleTo(twoLines.get()));

    // Starred without a number: no badge when only priorities are marked.
    fixture.favoritesService().toggleStar(server.id, "work", std::nullopt);
    // The priority-only option hides the plain star in the badge and in the spoken value alike.
    // The same star without that option opens the value with "Starred".
    const std::unique_ptr<Row> plainStar =
        row(ref("work"), {.markStarred = true, .markPriorityOnly = true});
    EXPECT_FALSE(plainStar->showsFavoriteBadge());
    EXPECT_FALSE(plainStar->accessibilityRowValue().contains("Starred"));
    EXPECT_TRUE(
        row(ref("work"), {.markStarred = true})->accessibilityRowValue().startsWith("Starred"));

    // A named socket, even "default", is never the window's socketless session.
    focus.set(server.id, "work", std::nullopt);
    EXPECT_FALSE(row(ref("work", std::nullopt, "default"))->isCurrent());
    EXPECT_TRUE(row(ref("work"))->isCurrent());
}

TEST_F(PseudoWorkspaceEntryRowGuiTest, ADisconnectedFavoriteShowsItsRememberedTitleAndLastSeen) {
    // "gone" is not among the listed sessions, which together with the star and the row's option
    // makes it a disconnected favorite. No last connected time is set yet, so the first help text
    // has no "last active" part.
    StarredSession star{server.id, "gone", std::nullopt, fixture.now};
    star.lastTitle = "Refactor the parser";
    showStarred(fixture, {star});
    const std::unique_ptr<Row> favorite = row(ref("gone"), {.showsDisconnectedState = true});
    EXPECT_TRUE(favorite->isDisconnectedFavorite());
    EXPECT_EQ(favorite->displayName(), "Refactor the parser");
    EXPECT_EQ(favorite->navigationTarget().title, "Refactor the parser");
    EXPECT_EQ(favorite->disconnectedFavoriteHelp(),
              "Disconnected. Click to reconnect and resume the conversation.");
    EXPECT_TRUE(favorite->accessibilityRowValue().startsWith("Disconnected favorite"));
    // An override equal to the tmux name stands; without the flag it is no disconnected row.
    EXPECT_EQ(row(ref("gone"), {.labelOverride = QString("gone"), .showsDisconnectedState = true})
                  ->displayName(),
              "gone");
    EXPECT_FALSE(row(ref("gone"))->isDisconnectedFavorite());

    // The time is counted back from the system clock and not from the fixture's time: 3 * 3600
    // seconds give "3 hours ago".
    star.lastSeenConnected = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
    showStarred(fixture, {star});
    // The same row is refreshed and not rebuilt, so this also shows that a refresh picks up the
    // changed star and passes the new help to the mark's tooltip.
    favorite->refresh();
    EXPECT_EQ(favorite->disconnectedFavoriteHelp(),
              "Disconnected (last active 3 hours ago). Click to reconnect and resume the "
              "conversation.");
    EXPECT_EQ(favorite->disconnectedMark()->toolTip(), favorite->disconnectedFavoriteHelp());
}

TEST_F(PseudoWorkspaceEntryRowGuiTest, ClicksOpenHereOrInANewWindowAndTickInSelectMode) {
    QSignalSpy opens(&bus, &WindowEventBus::openSession);
    // The third session is not listed on the server, yet it can be ticked, because the range
    // follows the rows of the model and not the listed sessions.
    const QList<SessionRef> group{ref("work"), ref("busy-one"), ref("third")};
    // The options hold a plain pointer to this model, so it is declared before the rows and
    // outlives them.
    GroupEntriesModel shown;
    shown.setEntries(group, std::nullopt);
    const Row::Options options{.shownInOrder = &shown, .selectionGroupKey = "In progress"};
    const std::unique_ptr<Row> first = row(group[0], options);
    const std::unique_ptr<Row> third = row(group[2], options);

    first->singleClick(Qt::NoModifier);
    ASSERT_EQ(opens.size(), 1);
    EXPECT_EQ(opens.at(0).at(0).value<SessionNavigationTarget>().sessionName, "work");
    // The epoch is read before the clicks because only its growth is checked, not a fixed number.
    const quint64 epochBefore =
        fixture.sessionWindows().sessionWindowExpandSignal().get().epoch(group[0].id());
    // A Ctrl-click and a double click each open a new window for the same session, which makes two
    // entries. The bus stays at the one open from the plain click.
    first->singleClick(Qt::ControlModifier);
    first->doubleClick();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].sessionName, "work");
    EXPECT_EQ(opened[0].title, first->navigationTarget().title);
    EXPECT_GT(fixture.sessionWindows().sessionWindowExpandSignal().get().epoch(group[0].id()),
              epochBefore);
    EXPECT_EQ(opens.size(), 1);

    // Select mode: clicks tick (Shift for the range), Ctrl only ticks, a double click does
    // nothing, Return with Shift ticks without a range.
    selection.enterSelectMode();
    // The tick counts run 1, 3, 2, 3. The plain click ticks the first row, Shift on the third adds
    // the two rows up to it, Ctrl takes the third off again, the double click changes nothing, and
    // Return puts the third back.
    first->singleClick(Qt::NoModifier);
    third->singleClick(Qt::ShiftModifier);
    EXPECT_EQ(selection.selected().get().size(), 3);
    third->singleClick(Qt::ControlModifier);
    first->doubleClick();
    EXPECT_EQ(selection.selected().get().size(), 2);
    QTest::keyClick(third.get(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(selection.selected().get().size(), 3);
    // Both open counts are the same as before select mode, so none of the ticking clicks opened
    // anything.
    EXPECT_EQ(opens.size(), 1);
    EXPECT_EQ(opened.size(), 2);
}

// The mouse's events of a double click: a click, then a press that is the double click, then its
// release.
void doubleClickWithTheMouse(QWidget& row) {
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(20, 8));
    QTest::mouseDClick(&row, Qt::LeftButton, {}, QPoint(20, 8));
    QTest::mouseRelease(&row, Qt::LeftButton, {}, QPoint(20, 8));
}

// Outside select mode a click opens at once; in select mode a click ticks, and a double click on
// a ticked row or an unticked one leaves the ticks as they were.
TEST_F(PseudoWorkspaceEntryRowGuiTest, MouseClicksOpenAtOnceAndADoubleClickTicksNothing) {
    QSignalSpy opens(&bus, &WindowEventBus::openSession);
    const QList<SessionRef> group{ref("work"), ref("busy-one")};
    GroupEntriesModel shown;
    shown.setEntries(group, std::nullopt);
    const Row::Options options{.shownInOrder = &shown, .selectionGroupKey = "In progress"};
    const std::unique_ptr<Row> first = row(group[0], options);
    const std::unique_ptr<Row> second = row(group[1], options);

    QTest::mouseClick(first.get(), Qt::LeftButton, {}, QPoint(20, 8));
    // The open is checked right after the click with no wait, so a row that held it back for a
    // possible double click would fail here.
    EXPECT_EQ(opens.size(), 1);

    selection.enterSelectMode();
    QTest::mouseClick(first.get(), Qt::LeftButton, {}, QPoint(20, 8));
    // The tick is waited for, as it need not be there when the click returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return selection.isSelected(group[0].id()); }));
    // The first row is ticked and the second is not, so the loop covers both starting states with
    // the same expected result.
    for (Row* const clicked : {first.get(), second.get()}) {
        doubleClickWithTheMouse(*clicked);
        // Waiting past the double click interval lets a tick that was put off until then show
        // itself. Without the wait, a late tick would come after the check and go unseen.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        // Comparing the joined ids checks at once that the first session is still ticked and that
        // no other one is.
        EXPECT_EQ(selection.selected().get().keys().join(','), group[0].id())
            << clicked->ref().sessionName.toStdString();
    }
    EXPECT_EQ(opens.size(), 1);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PseudoWorkspaceEntryRowGuiTest, TheAccessibleRowIsAPressableSelectableButton) {
    const std::unique_ptr<Row> entry = row(ref("work", AwaitingState::agentReady));
    entry->show();
    // Qt keeps and owns this interface, so the test uses the pointer while the row lives and does
    // not delete it.
    QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(entry.get());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), entry->displayName());
    EXPECT_EQ(accessible->text(QAccessible::Value), entry->accessibilityRowValue());
    EXPECT_EQ(accessible->text(QAccessible::Description), "Open session");
    QSignalSpy opens(&bus, &WindowEventBus::openSession);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    // The press action takes the same path as a plain click: outside select mode it sends one open
    // to the bus.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opens.size(), 1);

    selection.enterSelectMode();
    // The same press now ticks the row. After a refresh the tick shows as the selected state, and
    // the description changes with the mode.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    entry->refresh();
    EXPECT_TRUE(accessible->state().selected);
    EXPECT_EQ(accessible->text(QAccessible::Description), "Toggle selection");
}

TEST_F(PseudoWorkspaceEntryRowGuiTest, TheMenuListsItsItemsMoveTargetsAndTheCreatorsItems) {
    QList<Workspace> workspaces;
    // The workspaces are given out of order, and two names differ only in case, so the submenu has
    // to sort them and keep both.
    for (const QString name : {"beta", "Alpha", "alpha"})
        workspaces.append(
            Workspace{QUuid::createUuid(), name, {}, 0, fixture.now, fixture.now, std::nullopt});
    fixture.workspaceListService().replaceWorkspaces(workspaces);

    // Only a row that allows filing has a payload to drag, made of the server, the session name,
    // the socket and the title it would open with. The same option puts the "Move to" submenu in
    // the menu.
    const std::unique_ptr<Row> filed = row(ref("work"), {.allowsWorkspaceFiling = true});
    EXPECT_EQ(filed->filingPayload(), (AdditiveSessionTarget{server.id, "work", std::nullopt,
                                                             filed->navigationTarget().title}));
    EXPECT_EQ(row(ref("work"))->filingPayload(), std::nullopt);
    // The menu is built with no parent, so the unique pointer owns it, together with the submenu
    // found in it below.
    std::unique_ptr<QMenu> menu(filed->buildContextMenu(nullptr));
    EXPECT_EQ(entryRowMenuLines(*menu),
              (QStringList{"Open in new window", "Open terminal", "Refresh terminal", "Fix display",
                           "--", "> Add to favorites", "--", "> Move to", "--",
                           "Reconnect this conversation in a new terminal",
                           "Pick a saved conversation to recover…"}));
    QMenu* const moveTo = menu->findChild<QMenu*>("pseudoEntryMoveTo");
    ASSERT_NE(moveTo, nullptr);
    EXPECT_EQ(entryRowMenuLines(*moveTo), (QStringList{"Alpha", "alpha", "beta"}));
    // Index 2 is "beta" in the sorted submenu. Triggering the action files the session without the
    // menu being opened, and the lookup then finds exactly one workspace.
    moveTo->actions().at(2)->trigger();
    EXPECT_EQ(
        fixture.workspaceList().workspacesContainingSession("work", server.id, std::nullopt).size(),
        1);
    EXPECT_EQ(fixture.workspaceList()
                  .workspacesContainingSession("work", server.id, std::nullopt)
                  .first()
                  .name,
              "beta");

    // The requests carry the session; the recover request only the server.
    QSignalSpy refreshes(&bus, &WindowEventBus::requestRefreshSession);
    QSignalSpy recovers(&bus, &WindowEventBus::requestRecoverSession);
    // Index 2 in the main menu is "Refresh terminal", and the last action is the recover item. A
    // change in the menu's order has to be followed here.
    menu->actions().at(2)->trigger();
    menu->actions().last()->trigger();
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_EQ(refreshes.at(0).at(0).toMap().value("sessionName").toString(), "work");
    ASSERT_EQ(recovers.size(), 1);
    // The whole key list is compared, so a session name slipped into the recover request would
    // fail.
    EXPECT_EQ(recovers.at(0).at(0).toMap().keys(), QStringList{"serverId"});

    // No filing: no submenu, no drag; creator items after a last divider.
    const std::unique_ptr<Row> withItems =
        row(ref("work"), {.contextItems = [](QMenu& extra, const SessionRef&) {
                extra.addAction("Forget this entry");
            }});
    // Resetting the pointer deletes the earlier menu and its submenu, so the submenu pointer from
    // above must not be used after this.
    menu.reset(withItems->buildContextMenu(nullptr));
    QStringList lines = entryRowMenuLines(*menu);
    EXPECT_FALSE(lines.contains("> Move to"));
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{"--", "Forget this entry"}));
    // A callback that adds nothing leaves no divider at the end. The row here is a temporary that
    // is gone after this statement, and the menu can still be read because it is not the row's
    // child.
    menu.reset(row(ref("work"), {.contextItems = [](QMenu&, const SessionRef&) {}})
                   ->buildContextMenu(nullptr));
    EXPECT_EQ(entryRowMenuLines(*menu).last(), "Pick a saved conversation to recover…");
}

} // namespace
} // namespace pelicarte
