/*
 * Drives the menus around a session list and checks both what they show and what choosing an entry
 * does to the model. Each test builds its menu from an AppModel made by the fixture, reads texts
 * and symbols through the small helpers below, triggers an action, then looks at the stores for
 * favorites, workspaces and session windows or at the window event bus. Session identity is
 * server, name and optional socket, and many cases turn on two sessions that differ in socket
 * alone. Menus show the state they were built from, so a test fills or fetches one again after a
 * change.
 */
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/screens/mainwindow/DetailRouteView.h"
#include "PelicarteKit/screens/sessions/FavoriteMenus.h"
#include "PelicarteKit/screens/sessions/SessionAccountMenus.h"
#include "PelicarteKit/screens/sessions/SessionListView.h"
#include "PelicarteKit/screens/sessions/WorkspacePicker.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/viewing/SessionViewing.h"
#include "PelicarteKit/windows/SessionWindows.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/model/SessionWindowKey.h"

#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"

#include <QAbstractButton>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// Writes a separator as "-", so one list comparison covers the entries, their order and their
// grouping.
QStringList menuTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Takes the first action whose text matches exactly, or null when there is none. A submenu is
// found the same way, by its title. Tests that trigger the result or ask for its menu need the
// entry to exist, while symbolOf accepts the null.
QAction* menuAction(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Tells an absent action ("<missing>") from one that carries no symbol, which reads as an empty
// string because an unset property converts to one.
QString symbolOf(const QAction* action) {
    return action ? action->property("symbolName").toString() : QStringLiteral("<missing>");
}

class SessionListMenusGuiTest : public ::testing::Test {
protected:
    SessionListMenusGuiTest() : model(fixture.make()) {
        server.id = QUuid::createUuid();
        server.displayName = "box";
        // The server is saved here, before a test builds a view, because the views look it up by
        // this id.
        testing::saveServers(model.savedServersService(), {server});
    }

    // An absent socket stands for the default one and is a different value from any string,
    // "default" and "" included.
    TmuxSession session(const QString& name, std::optional<QString> socket = std::nullopt) {
        TmuxSession s;
        s.name = name;
        s.socketName = socket;
        return s;
    }

    // Draws a new random id on each call, so a test that compares ids later has to keep the
    // returned object.
    Workspace workspace(const QString& name, QList<WorkspaceItem> items = {}) {
        Workspace w;
        w.id = QUuid::createUuid();
        w.name = name;
        w.items = std::move(items);
        return w;
    }

    // Files the session under the fixture's own server; name and socket have to equal the listed
    // session's for the two to match.
    WorkspaceItem item(const QString& name, std::optional<QString> socket = std::nullopt) {
        WorkspaceItem i;
        i.id = QUuid::createUuid();
        i.serverId = server.id;
        i.tmuxSessionName = name;
        i.socketName = socket;
        return i;
    }

    // Publishes the listing, then turns the event loop once so that an already built view has its
    // rows when the call returns.
    void list(const QList<TmuxSession>& sessions) {
        pelicarte::testing::listSessions(model.sessionDirectoryService(), {{server.id, sessions}});
        QCoreApplication::processEvents();
    }

    SessionRow* row(const SessionListView& view, const QString& name) {
        for (SessionRow* r : view.rows())
            if (r->inputs().session.name == name)
                return r;
        return nullptr;
    }

    // The workspaces (by name) that file the session, compared exactly as stored.
    QStringList filing(const QString& name, std::optional<QString> socket = std::nullopt) {
        // Gives names in workspace order and repeats one if a workspace files the session twice,
        // so comparing the whole list also catches duplicates and a session left behind in its old
        // workspace.
        QStringList names;
        for (const Workspace& w : model.workspaceList().workspaces().get())
            for (const WorkspaceItem& i : w.items)
                if (i.tmuxSessionName == name && i.socketName == socket)
                    names << w.name;
        return names;
    }

    // The fixture has to be declared before the model reference, which the constructor binds to
    // what fixture.make() returns. Members die in reverse order, so the model's owner outlives the
    // bus, and views local to a test are gone before either.
    testing::AppModelFixture fixture;
    AppModel& model;
    WindowEventBus bus;
    Server server;
};

TEST_F(SessionListMenusGuiTest, FavouriteItemsAndLabelFollowTheStar) {
    struct Case {
        const char* what;
        // Two levels are needed for three states: an empty outer value is no star, a full outer
        // one around an empty inner one is a star without a number, and an inner 4 is priority 4.
        std::optional<std::optional<int>> star; // absent: not starred
        QString filledPriority;                 // the one filled circle, if any
        QString starSymbol;
        bool offersRemove;
        QString label;
        QString labelSymbol;
    };
    // The second case passes std::optional<int>() because std::nullopt would empty the outer
    // optional and repeat the first case.
    const Case cases[] = {
        {"not starred", std::nullopt, {}, "star", false, "Add to favorites", "star"},
        {"star", std::optional<int>(), {}, "star.fill", true, "Favorite: Star", "star.fill"},
        {"priority 4", std::optional<int>(4), "Priority 4", "star", true, "Favorite: Priority 4",
         "4.circle.fill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The model lives through the whole loop, so the star of the previous case is taken away
        // first.
        model.favoritesService().unstar(server.id, "work-1", std::nullopt);
        if (c.star)
            model.favoritesService().setStar(server.id, "work-1", std::nullopt, *c.star);
        std::unique_ptr<QMenu> menu(FavoriteMenus::priorityMenu(model.favorites(),
                                                                model.favoritesAsking(), server.id,
                                                                "work-1", std::nullopt, nullptr));
        EXPECT_EQ(menu->title(), c.label);
        EXPECT_EQ(symbolOf(menu->menuAction()), c.labelSymbol);
        QStringList expected;
        // The expected menu has the nine priorities, a separator and the plain star; a second
        // separator and the remove entry come only when there is a star to remove.
        for (int n = 1; n <= 9; ++n)
            expected << QStringLiteral("Priority %1").arg(n);
        expected << "-"
                 << "Star (no number)";
        if (c.offersRemove)
            expected << "-"
                     << "Remove favorite";
        EXPECT_EQ(menuTexts(*menu), expected);
        for (int n = 1; n <= 9; ++n) {
            const QString text = QStringLiteral("Priority %1").arg(n);
            // With "Priority 4" as the filled one, n = 4 expects "4.circle.fill" and n = 3 expects
            // "3.circle". In the other two cases filledPriority is empty, matches no entry, and
            // all nine circles stay open.
            EXPECT_EQ(symbolOf(menuAction(*menu, text)),
                      QString::number(n) + (text == c.filledPriority ? ".circle.fill" : ".circle"));
        }
        // The plain star is filled only when it is the current choice: a session with priority 4
        // is a favorite, yet this entry keeps the open "star".
        EXPECT_EQ(symbolOf(menuAction(*menu, "Star (no number)")), c.starSymbol);
    }
}

TEST_F(SessionListMenusGuiTest, FavouriteActionsStarRenumberAndUnstar) {
    // Builds a fresh menu for each choice, since the remove entry exists only once the session is
    // starred. The menu dies with the call, so the effect has to be in the model by then.
    const auto choose = [&](const QString& text) {
        QMenu menu;
        FavoriteMenus::addItems(menu, model.favorites(), model.favoritesAsking(), server.id,
                                "work-1", "kc");
        menuAction(menu, text)->trigger();
    };
    choose("Priority 4");
    EXPECT_EQ(model.favorites().starPriority(server.id, "work-1", "kc"), 4);
    choose("Star (no number)");
    EXPECT_TRUE(model.favorites().isStarred(server.id, "work-1", "kc"));
    // An absent priority alone does not mean "not starred", which is why isStarred is asked as
    // well.
    EXPECT_EQ(model.favorites().starPriority(server.id, "work-1", "kc"), std::nullopt);
    EXPECT_FALSE(model.favorites().isStarred(server.id, "work-1", std::nullopt));
    // Going from priority 4 to the plain star replaced the entry; a second one for the same
    // session would make this 2.
    EXPECT_EQ(model.favorites().starredSessions().get().size(), 1);
    choose("Remove favorite");
    EXPECT_FALSE(model.favorites().isStarred(server.id, "work-1", "kc"));

    // Out-of-range numbers are clamped; stars compare sockets exactly.
    model.favoritesService().setStar(server.id, "work-2", std::nullopt, 0);
    // 0 comes out as 1 and, below, 12 as 9, the two ends of the range the menu offers.
    EXPECT_EQ(model.favorites().starPriority(server.id, "work-2", std::nullopt), 1);
    EXPECT_EQ(model.favorites().starPriority(server.id, "work-2", "default"), std::nullopt);
    model.favoritesService().setStar(server.id, "work-2", std::nullopt, 12);
    EXPECT_EQ(model.favorites().starPriority(server.id, "work-2", std::nullopt), 9);
    // The "kc" star was removed above and the second setStar renumbered work-2, so one entry is
    // left.
    EXPECT_EQ(model.favorites().starredSessions().get().size(), 1);
}

TEST_F(SessionListMenusGuiTest, PickerNamesTheActiveWorkspaceAndChoosesOne) {
    WorkspacePicker picker(model.workspaceList(), model.workspaceListAsking(),
                           WorkspacePicker::Layout::header);
    QMenu menu;
    picker.fillMenu(menu);
    EXPECT_EQ(WorkspacePicker::activeWorkspaceName(model.workspaceList()), "All sessions");
    // Without workspaces there is nothing to choose, so filling the menu adds no entry.
    EXPECT_TRUE(menu.actions().isEmpty());

    const Workspace infra = workspace("Infra");
    const Workspace web = workspace("Web");
    model.workspaceListService().replaceWorkspaces({infra, web});
    model.workspaceListService().setActiveWorkspace(QUuid::createUuid()); // deleted since
    picker.fillMenu(menu);
    // An active id that matches no workspace counts as no choice: the name falls back and neither
    // entry is marked.
    EXPECT_EQ(WorkspacePicker::activeWorkspaceName(model.workspaceList()), "All sessions");
    EXPECT_EQ(menuTexts(menu), QStringList({"Infra", "Web"}));
    EXPECT_EQ(symbolOf(menu.actions().at(0)), "");
    EXPECT_EQ(symbolOf(menu.actions().at(1)), "");

    menu.actions().at(1)->trigger();
    EXPECT_EQ(model.workspaceList().activeWorkspaceId().get(), web.id);
    // The active id can be read straight after the trigger, but the button's text follows the
    // model through the event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(picker.button().text(), "Web");
    picker.fillMenu(menu);
    // The same menu object is filled a third time. Entry 1 is the marked "Web" only if the old
    // entries were cleared first; appended ones would leave the unmarked "Web" at this place.
    EXPECT_EQ(symbolOf(menu.actions().at(1)), "checkmark");
}

// A same-named session on another socket is another session: toggling it must not unfile the
// default socket's one.
TEST_F(SessionListMenusGuiTest, MembershipMatchesTheSocketToo) {
    model.workspaceListService().replaceWorkspaces({workspace("Infra", {item("work-1")})});
    SessionListView view(server.id, DetailRouteView::sessionListServices(model), bus);
    list({session("work-1"), session("work-1", "kc")});

    std::unique_ptr<QMenu> onKc(view.contextMenu(*view.rows().at(1)));
    QMenu* const kcMembership = menuAction(*onKc, "Workspaces")->menu();
    // Only the default socket's work-1 is filed, so the "kc" row's entry starts without a mark and
    // triggering it files that session too.
    EXPECT_EQ(symbolOf(kcMembership->actions().at(0)), "");
    kcMembership->actions().at(0)->trigger();
    EXPECT_EQ(filing("work-1"), QStringList({"Infra"}));
    EXPECT_EQ(filing("work-1", "kc"), QStringList({"Infra"}));

    // Fetched after the first toggle, so its mark shows the present filing. Triggering a marked
    // entry takes the session out, and the "kc" item has to stay.
    std::unique_ptr<QMenu> onDefault(view.contextMenu(*view.rows().at(0)));
    QMenu* const membership = menuAction(*onDefault, "Workspaces")->menu();
    EXPECT_EQ(symbolOf(membership->actions().at(0)), "checkmark");
    membership->actions().at(0)->trigger();
    EXPECT_TRUE(filing("work-1").isEmpty());
    EXPECT_EQ(filing("work-1", "kc"), QStringList({"Infra"}));
}

TEST_F(SessionListMenusGuiTest, MoveActsOnTheSelectionThatHoldsTheRightClickedRow) {
    const Workspace infra = workspace("Infra", {item("a"), item("b"), item("c"), item("d")});
    const Workspace web = workspace("Web");
    model.workspaceListService().replaceWorkspaces({infra, web});
    SessionListView view(server.id, DetailRouteView::sessionListServices(model), bus);
    list({session("a"), session("b"), session("c"), session("d")});
    // Shift taps add a, b and c to the selection one by one and leave d out of it.
    for (const char* name : {"a", "b", "c"})
        view.handleRowTap({name, std::nullopt}, {}, Qt::ShiftModifier);

    // The clicked row d is not selected, so the menu speaks of and moves d alone. For b, which is
    // selected, it stands for all three.
    std::unique_ptr<QMenu> outside(view.moveToWorkspaceMenu({"d", std::nullopt}, nullptr));
    EXPECT_EQ(outside->title(), "Move to");
    EXPECT_EQ(menuTexts(*outside), QStringList({"Infra", "Web"}));
    std::unique_ptr<QMenu> inside(view.moveToWorkspaceMenu({"b", std::nullopt}, nullptr));
    EXPECT_EQ(inside->title(), "Move 3 sessions to");
    menuAction(*inside, "Web")->trigger();
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(filing(name), QStringList({"Web"})) << name;
    EXPECT_EQ(filing("d"), QStringList({"Infra"}));
    // A move ends the selection, even when, as with d further down, the moved row was not part of
    // it.
    EXPECT_TRUE(view.selection().isEmpty());

    view.handleRowTap({"a", std::nullopt}, {}, Qt::ShiftModifier);
    outside.reset(view.moveToWorkspaceMenu({"d", std::nullopt}, nullptr));
    menuAction(*outside, "Web")->trigger();
    EXPECT_EQ(filing("d"), QStringList({"Web"}));
    EXPECT_TRUE(view.selection().isEmpty());
}

TEST_F(SessionListMenusGuiTest, RowMenuOpensInANewWindowAndFixesTheDisplay) {
    SessionListView view(server.id, DetailRouteView::sessionListServices(model), bus);
    list({session("work-1", "kc")});
    std::unique_ptr<QMenu> menu(view.contextMenu(*view.rows().at(0)));
    EXPECT_EQ(menuTexts(*menu),
              QStringList({"Open in new window", "-", "Add to favorites",
                           "New terminal with account…", "Reconnect on another account…", "-",
                           "Fix display", "Move to", "Workspaces"}));
    QList<SessionNavigationTarget> opened;
    // Connected before the first trigger, so the later check that opened is empty shows that a new
    // window is asked for through sessionWindows and not over the bus.
    QObject::connect(&bus, &WindowEventBus::openSession,
                     [&](const SessionNavigationTarget& target) { opened << target; });

    const SessionWindowKey key{server.id, "work-1", "kc", std::nullopt};
    menuAction(*menu, "Open in new window")->trigger();
    menuAction(*menu, "Open in new window")->trigger();
    // The epoch counts the requests for this key, so two triggers give 2 and an already open
    // window can tell a repeated request from the first.
    EXPECT_EQ(model.sessionWindows().sessionWindowExpandSignal().get().epoch(key.id()), 2u);
    ASSERT_TRUE(model.sessionWindows().sessionWindowOpenRequest().get());
    EXPECT_TRUE(opened.isEmpty());

    menuAction(*menu, "Fix display")->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0), (SessionNavigationTarget{server.id, "work-1", "kc", std::nullopt}));
    // Fixing the display both opens the session over the bus and leaves a repaint intent for it,
    // which this call takes.
    EXPECT_TRUE(model.sessionViewingService().consumeCleanRepaintIntent(server.id, "work-1", "kc"));
}

TEST_F(SessionListMenusGuiTest, ReconnectQuestionClosesWithoutReconnecting) {
    SessionListView view(server.id, DetailRouteView::sessionListServices(model), bus);
    SessionAccountMenus& accounts = view.accountMenus();
    // Setting the pending value is what brings up the dialog, so it has to come before
    // reconnectDialog() is read.
    accounts.setPendingReconnect(
        PendingReconnect{QUuid::createUuid(), "work-1", "kc", "ana@example.com"});
    QMessageBox* const dialog = accounts.reconnectDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), "Reconnect on another account?");
    EXPECT_EQ(dialog->informativeText(),
              "This stops “work-1” and the conversation running in it, then starts a fresh "
              "session on ana@example.com. The current conversation can’t be moved to the new "
              "account, so it will be lost.");
    // Each button is written as its role number and text: 1 is Qt's reject role and 2 its
    // destructive role. They are sorted because QMessageBox orders its buttons by platform.
    QStringList buttons;
    for (QAbstractButton* button : dialog->buttons())
        buttons << QString::number(dialog->buttonRole(button)) + " " + button->text();
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"1 Cancel", "2 Reconnect on ana@example.com"}));
    dialog->reject();
    QCoreApplication::processEvents();
    // Rejecting has to clear the pending question as well, and that is read after a turn of the
    // event loop.
    EXPECT_FALSE(accounts.pendingReconnect());
}

} // namespace
} // namespace pelicarte
