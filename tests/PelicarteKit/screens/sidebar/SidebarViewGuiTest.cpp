/*
 * Checks the sidebar view as a whole: which sections show, window titles, group expansion, server
 * rows and their menus, deletion, failure messages, account lookups and keyboard use. The fixture
 * pairs an in-memory model with a shown window, and a scripted server stands in for the account
 * tool only while a lookup is running. Most tests change the model, let the event loop run for a
 * moment and then read the widgets or a menu rendered as text. Menus are filled anew when their
 * current state matters, because a filled menu is a snapshot.
 */
#include "PelicarteKit/agents/TokenAccounts.h"
#include "PelicarteKit/creation/SessionCreation.h"
#include "PelicarteKit/discovery/StaleSnapshots.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ScriptedServer.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/screens/mainwindow/RootView.h"
#include "PelicarteKit/screens/sessions/AccountMenuRows.h"
#include "PelicarteKit/screens/sidebar/NewTerminalRow.h"
#include "PelicarteKit/screens/sidebar/ServerRow.h"
#include "PelicarteKit/screens/sidebar/ServersSection.h"
#include "PelicarteKit/screens/sidebar/SidebarSelectBar.h"
#include "PelicarteKit/screens/sidebar/SidebarView.h"
#include "PelicarteKit/screens/sidebar/WorkspacesSection.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/AccessibilityAudit.h"
#include "support/OnboardingScreenshots.h"
#include "support/model/AccountToolReply.h"
#include "support/model/AppModelFixture.h"
#include "support/model/ConnectionFactoriesBy.h"

#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using testing::editSavedServers;
using testing::namedServer;
using testing::savedServerList;

// A menu as text: sections as "## title", dividers as "--", disabled items in brackets.
QStringList sidebarMenuText(const QMenu& menu) {
    QStringList lines;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            lines << (action->text().isEmpty() ? QStringLiteral("--") : "## " + action->text());
        else
            lines << (action->isEnabled() ? action->text() : "[" + action->text() + "]");
    }
    return lines;
}

// Needs the exact text and returns null otherwise. Disabled entries are found by their plain text,
// without the brackets that sidebarMenuText adds.
QAction* sidebarMenuItem(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Sets only the two fields that end up in texts shown to the user; the rest of the diagnostic
// keeps its defaults.
ConnectionDiagnostic sidebarFailure(const QString& message,
                                    std::optional<QString> suggestion = std::nullopt) {
    ConnectionDiagnostic diagnostic;
    diagnostic.userFacingMessage = message;
    diagnostic.suggestedAction = std::move(suggestion);
    return diagnostic;
}

// Finds a button by role and not by label, so the labels can be checked separately. Returns the
// first match, or null when the dialog has no such button.
QAbstractButton* sidebarButtonOfRole(const QMessageBox& dialog, QMessageBox::ButtonRole role) {
    for (QAbstractButton* button : dialog.buttons())
        if (dialog.buttonRole(button) == role)
            return button;
    return nullptr;
}

// Runs the event loop for about 5 ms, so that updates posted by a model change can reach the
// widgets. It belongs between a change and the check; where the delay is less certain, tests poll
// with qWaitFor instead.
void sidebarSettle() {
    QTest::qWait(5);
}

class SidebarViewGuiTest : public ::testing::Test {
protected:
    // routeAccountLookups() runs inside the initializer of model, so it may only touch members
    // declared above it: accountTool, lookingUpAccounts and fixture. Its lambda also reads model,
    // which is bound only when make() returns, so the lambda must not be called before that.
    SidebarViewGuiTest() : model(routeAccountLookups().make()) {}

    // The model connects as it would, but while lookingUpAccounts its connections reach
    // accountTool, each closing with its last use.
    testing::AppModelFixture& routeAccountLookups() {
        // With no quiet spell a connection does not outlive its lookup. The next lookup has to
        // connect again and so meets the connectFailure set for it.
        fixture.dependencies.connectionQuietSpell = std::chrono::milliseconds(0);
        fixture.dependencies.backgroundConnectionFactoryProvider =
            pelicarte::testing::connectionFactoriesBy(
                [this](auto&&...) -> std::shared_ptr<SSHConnectionFactoryProviding> {
                    // The flag is read each time a factory is asked for, so one model can switch
                    // between the scripted server and its ordinary connections during a test.
                    if (lookingUpAccounts)
                        return std::make_shared<testing::ScriptedServer::Factory>(accountTool);
                    return model.serverConnectionsService().makeConnectionFactory();
                });
        return fixture;
    }
    // Starts the account lookup of the server as its menu row does; it ends when accountTool
    // answers, at once unless held. A failing answer fails the connection itself.
    void startAccountLookup(const QUuid& serverId, const testing::ScriptedReply& answer) {
        // Both the connection failure and the reply are replaced on each start, so a failure from
        // one case does not carry over into the next.
        accountTool.connectFailure = answer.failure;
        accountTool.reply = [answer](const QString&) { return answer; };
        // Has to be set before the lookup starts, since the connection may be requested from
        // within startLookup.
        lookingUpAccounts = true;
        AccountMenuRows::startLookup(model.tokenAccountsService(), serverId);
    }
    void finishAccountLookup() {
        accountTool.release();
        // An empty in-flight set means that no lookup is running for any server. The flag is
        // cleared only afterwards, otherwise a connection requested late would miss the scripted
        // server.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return model.tokenAccountsService().tokenRefreshInFlight().get().isEmpty(); }));
        lookingUpAccounts = false;
    }

    // Builds and shows the sidebar on request, since tests of plain logic do not need it. The
    // sidebar pointer is null until then, so rowNames() and optionsMenu() may only be called after
    // it.
    SidebarView& open() {
        SidebarView::Environment environment;
        environment.openWindow = [this](const SessionWindowKey& key) { opened.append(key); };
        sidebar = new SidebarView(RootView::sidebarServices(model), bus, focus,
                                  std::move(environment), &window);
        auto* const layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(sidebar);
        window.resize(300, 640);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        sidebarSettle();
        return *sidebar;
    }

    // Appends to the saved list, so the rows follow the order of the calls. The returned Server is
    // a copy: later changes to the saved servers do not show in it, and editing it does not touch
    // the model.
    Server addServer(const QString& name, bool isDefault = false) {
        Server server = namedServer(name);
        server.username = "dev";
        server.isDefault = isDefault;
        editSavedServers(model.savedServersService(),
                         [&](QList<Server>& list) { list.append(server); });
        sidebarSettle();
        return server;
    }

    // Lists the rows from top to bottom; a hidden server has no row and is missing here.
    QStringList rowNames() const {
        QStringList names;
        for (const ServerRow* row : sidebar->serversSection().rows())
            names << row->server().displayName;
        return names;
    }

    QStringList optionsMenu() const {
        QMenu menu;
        sidebar->newTerminalRow()->fillOptionsMenu(menu);
        return sidebarMenuText(menu);
    }

    // The server an account lookup reaches; it outlives the model's connections.
    testing::ScriptedServer accountTool;
    bool lookingUpAccounts = false;
    testing::AppModelFixture fixture;
    AppModel& model;
    WindowEventBus bus;
    WindowFocus focus;
    // Owns the sidebar as its child and is declared after the bus, the focus and the fixture.
    // Members are destroyed in reverse order, so the view goes before the things it works on.
    QWidget window;
    SidebarView* sidebar = nullptr;
    QList<SessionWindowKey> opened;
};

TEST_F(SidebarViewGuiTest, WithoutServersOnlyTheFirstServerPromptGroupsAndWorkspacesShow) {
    SidebarView& view = open();
    // The anchor exists but must take no space, otherwise the first section would sit lower than
    // the top edge.
    EXPECT_EQ(view.topAnchor()->height(), 0);
    EXPECT_FALSE(view.selectBarSection()->isVisible());
    EXPECT_FALSE(view.newTerminalSection()->isVisible());
    EXPECT_TRUE(view.serversSection().addFirstButton()->isVisible());
    EXPECT_FALSE(view.serversSection().addButton()->isVisible());
    EXPECT_FALSE(view.serversSection().hiddenServersButton()->isVisible());
    EXPECT_TRUE(view.specialGroupsSection()->isVisible());
    EXPECT_TRUE(view.workspacesSection().isVisible());

    addServer("first");
    const Server second = addServer("second", true);
    EXPECT_TRUE(view.selectBarSection()->isVisible());
    ASSERT_TRUE(view.newTerminalSection()->isVisible());
    // The second server is the default and therefore wins over the first one in the list.
    EXPECT_EQ(view.newTerminalRow()->server().id, second.id);
    EXPECT_FALSE(view.serversSection().addFirstButton()->isVisible());
    EXPECT_TRUE(view.serversSection().addButton()->isVisible());

    // Neither of the two is marked as default, so the quick start falls back to the first in the
    // list; an empty list gives no server at all.
    const QList<Server> none{namedServer("a"), namedServer("b")};
    EXPECT_EQ(SidebarView::quickStartServer(none)->id, none[0].id);
    EXPECT_FALSE(SidebarView::quickStartServer({}));
}

TEST_F(SidebarViewGuiTest, TitleNamesTheWorkspaceAndTheFocusedServerOnlyAmongSeveral) {
    SidebarView& view = open();
    EXPECT_EQ(window.windowTitle(), "Sessions in All sessions");

    Workspace work;
    work.id = QUuid::createUuid();
    work.name = "W";
    model.workspaceListService().replaceWorkspaces({work});
    model.workspaceListService().setActiveWorkspace(work.id);
    const Server one = addServer("one");
    sidebarSettle();
    // With a single saved server its name would add nothing, so the title names just the
    // workspace.
    EXPECT_EQ(window.windowTitle(), "Sessions in W");
    // While the window shows a terminal, the terminal's label titles the window.
    window.setWindowTitle("pane label");
    focus.set(one.id, "s", std::nullopt);
    sidebarSettle();
    // navigationTitle() is still worked out while a terminal has the focus, but it is no longer
    // written to the window. That is why the two are checked separately from here on.
    EXPECT_EQ(view.navigationTitle(), "Sessions in W");

    addServer("two");
    sidebarSettle();
    // It takes both a focused server and a second saved one for the suffix to appear: the same
    // focus gave "Sessions in W" before "two" was added.
    EXPECT_EQ(view.navigationTitle(), "Sessions in W — one");
    EXPECT_EQ(window.windowTitle(), "pane label");

    // Without focus the view titles the window again, replacing "pane label", and the server's
    // name is dropped although two servers are still saved.
    focus.clear();
    sidebarSettle();
    EXPECT_EQ(window.windowTitle(), "Sessions in W");
    // A workspace that is gone falls back to all sessions.
    model.workspaceListService().replaceWorkspaces({});
    // The active workspace was never reset, so its id now matches nothing in the list.
    sidebarSettle();
    EXPECT_EQ(window.windowTitle(), "Sessions in All sessions");
}

TEST_F(SidebarViewGuiTest, OpeningAGroupClosesOthersButTheFourThatKeepTheirState) {
    SidebarView& view = open();
    using K = PseudoWorkspaceKind;
    // Five groups start open. Four of them, attentionNeeded, rateLimited, starred and
    // recentlyUsed, keep their state when another group opens; inProgress is not one of them.
    EXPECT_EQ(
        view.expandedPseudoWorkspaces(),
        (QSet<K>{K::attentionNeeded, K::rateLimited, K::inProgress, K::starred, K::recentlyUsed}));

    // Opening waitingForYou closes inProgress, the only open group outside the four, so the count
    // stays at five.
    view.setPseudoExpansion(K::waitingForYou, true);
    EXPECT_EQ(view.expandedPseudoWorkspaces(),
              (QSet<K>{K::attentionNeeded, K::rateLimited, K::waitingForYou, K::starred,
                       K::recentlyUsed}));
    // Closing affects just the group itself. The next opening closes waitingForYou and must not
    // bring recentlyUsed back: keeping its state also means staying closed.
    view.setPseudoExpansion(K::recentlyUsed, false);
    view.setPseudoExpansion(K::deputies, true);
    EXPECT_EQ(view.expandedPseudoWorkspaces(),
              (QSet<K>{K::attentionNeeded, K::rateLimited, K::starred, K::deputies}));
    EXPECT_TRUE(view.pseudoExpansion(K::deputies));
    EXPECT_FALSE(view.pseudoExpansion(K::waitingForYou));
}

TEST_F(SidebarViewGuiTest, RowMenusHideShowAndMoveTheDefault) {
    open();
    const Server a = addServer("alpha", true);
    const Server b = addServer("beta");
    const Server c = addServer("gamma");
    EXPECT_EQ(rowNames(), (QStringList{"alpha", "beta", "gamma"}));

    QMenu alphaMenu;
    sidebar->serversSection().fillRowMenu(alphaMenu, a);
    // alpha is already the default, so its menu has no entry for making it so; beta's menu below
    // has one.
    EXPECT_EQ(sidebarMenuText(alphaMenu),
              (QStringList{"Edit alpha…", "Hide alpha from sidebar", "--", "Delete alpha…"}));
    QMenu betaMenu;
    sidebar->serversSection().fillRowMenu(betaMenu, b);
    EXPECT_EQ(sidebarMenuText(betaMenu),
              (QStringList{"Edit beta…", "Hide beta from sidebar",
                           "Use as default for new terminals", "--", "Delete beta…"}));
    sidebarMenuItem(betaMenu, "Use as default for new terminals")->trigger();
    sidebarSettle();
    EXPECT_EQ(sidebar->newTerminalRow()->server().id, b.id);

    // This menu was filled before beta became the default. Its entries still work, because they
    // act on the server they were filled for.
    sidebarMenuItem(betaMenu, "Hide beta from sidebar")->trigger();
    sidebarSettle();
    EXPECT_EQ(rowNames(), (QStringList{"alpha", "gamma"}));
    QToolButton* const hidden = sidebar->serversSection().hiddenServersButton();
    EXPECT_TRUE(hidden->isVisible());
    EXPECT_EQ(hidden->text(), "Show hidden servers (1)");

    // Hiding the remaining two brings the count from 1 to 3. The servers are still saved, so the
    // section keeps its ordinary add button and does not return to the prompt for a first server.
    model.savedServersService().setServerHidden(a.id, true);
    model.savedServersService().setServerHidden(c.id, true);
    sidebarSettle();
    EXPECT_TRUE(rowNames().isEmpty());
    EXPECT_EQ(hidden->text(), "Show hidden servers (3)");
    EXPECT_TRUE(sidebar->serversSection().addButton()->isVisible());
    EXPECT_FALSE(sidebar->serversSection().addFirstButton()->isVisible());
    QMenu hiddenMenu;
    sidebar->serversSection().fillHiddenMenu(hiddenMenu);
    // The entries follow the saved order, not the order of hiding: beta was hidden first and still
    // comes second.
    EXPECT_EQ(sidebarMenuText(hiddenMenu),
              (QStringList{"Show alpha", "Show beta", "Show gamma", "--", "Show all"}));
    sidebarMenuItem(hiddenMenu, "Show all")->trigger();
    sidebarSettle();
    // Showing them all restores the saved order too, since hiding never moved a server within the
    // list.
    EXPECT_EQ(rowNames(), (QStringList{"alpha", "beta", "gamma"}));
    EXPECT_FALSE(hidden->isVisible());
}

TEST_F(SidebarViewGuiTest, DeletionAsksWithExactTextsAndAnyDismissalKeepsTheServer) {
    open();
    Server server = addServer("Build Box");
    // Changes only the local copy. The dialog words its text from the server it is handed, so the
    // address appears there without being saved.
    server.hostname = "build.example";
    EXPECT_EQ(SidebarView::deletionTitle(std::nullopt), "Delete server?");

    // The same question is asked twice, once dismissed by the button and once by Escape. Both have
    // to clear the pending deletion and leave the one saved server, or the next round would not
    // start from the same state.
    for (const bool viaCancel : {false, true}) {
        sidebar->setServerPendingDeletion(server);
        QMessageBox* const dialog = sidebar->deleteConfirmation();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->text(), "Delete Build Box?");
        EXPECT_EQ(dialog->informativeText(),
                  "This removes Build Box (dev@build.example) and its saved password or key from "
                  "this device. Sessions already running on the server keep running — you can "
                  "add it again anytime.");
        // With exactly two buttons, one per role, there is no third way out whose effect would go
        // unchecked.
        ASSERT_EQ(dialog->buttons().size(), 2);
        QAbstractButton* const remove = sidebarButtonOfRole(*dialog, QMessageBox::DestructiveRole);
        QAbstractButton* const cancel = sidebarButtonOfRole(*dialog, QMessageBox::RejectRole);
        ASSERT_TRUE(remove && cancel);
        EXPECT_EQ(remove->text(), "Delete Build Box");
        EXPECT_EQ(cancel->text(), "Cancel");
        if (viaCancel)
            cancel->click();
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        sidebarSettle();
        EXPECT_FALSE(sidebar->serverPendingDeletion());
        EXPECT_EQ(savedServerList(model.savedServers()).size(), 1);
    }

    // Earlier dismissals must not block a new question for the same server; this time the
    // destructive button removes it from the saved list.
    sidebar->setServerPendingDeletion(server);
    sidebarButtonOfRole(*sidebar->deleteConfirmation(), QMessageBox::DestructiveRole)->click();
    sidebarSettle();
    EXPECT_FALSE(sidebar->serverPendingDeletion());
    EXPECT_TRUE(savedServerList(model.savedServers()).isEmpty());
}

TEST_F(SidebarViewGuiTest, RowStatusLetsConnectionPhasesOutrankTheStaleMark) {
    const QUuid id = QUuid::createUuid();
    // Begins a connection attempt and finishes it only if a state is given. With nullopt the
    // attempt stays open, which is what the row reports as connecting.
    const auto phase = [&](std::optional<ConnectionState> state) {
        const auto attempt = model.serverConnectionsService().beginConnectionStateAttempt(
            id, SessionWriteSource::refresh);
        if (state)
            model.serverConnectionsService().finishConnectionStateAttempt(attempt, *state);
    };
    // Works the status out from the model alone, so neither a view nor a saved server with this id
    // is needed.
    const auto status = [&] {
        return rowStatus(model.serverConnectionsAsking(), model.staleSnapshots(), id);
    };
    EXPECT_EQ(status(), ServerRowStatus::none);
    model.staleSnapshotsService().noteStaleSince(id, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(status(), ServerRowStatus::stale);

    const ConnectionDiagnostic failure = sidebarFailure("No route");
    // The stale mark is set once above and stays through all three cases. Connecting and failed
    // cover it, and a plain connected state lets it show again: connecting, failed, stale.
    const struct {
        std::optional<ConnectionState> state;
        ServerRowStatus expected;
    } cases[] = {
        {std::nullopt, ServerRowStatus::connecting},
        {ConnectionState::failed(id, failure), ServerRowStatus::failed},
        {ConnectionState::connected(id), ServerRowStatus::stale},
    };
    for (const auto& c : cases) {
        phase(c.state);
        EXPECT_EQ(status(), c.expected);
    }
    // Only fresh data removes the mark; the successful connection in the last case did not.
    model.staleSnapshotsService().noteFresh(id);
    EXPECT_EQ(status(), ServerRowStatus::none);
}

// The servers' rows follow the stale snapshot times, not only the saved servers.
TEST_F(SidebarViewGuiTest, AServerRowMarksAndUnmarksItsStaleSnapshot) {
    open();
    const Server box = addServer("box");
    // Looks up the row on each call, as the section may have replaced it in the meantime. "no row"
    // keeps a missing row from passing for a row without a glyph.
    const auto symbol = [&] {
        const ServerRow* row = sidebar->serversSection().rows().value(0);
        return row ? row->findChild<QWidget*>("serverRowStatusGlyph")->property("symbol").toString()
                   : QStringLiteral("no row");
    };
    EXPECT_EQ(symbol(), "");
    model.staleSnapshotsService().noteStaleSince(box.id, QDateTime::currentDateTimeUtc());
    // The time is noted in the model without any change to the saved servers, so the row can only
    // follow if the section also listens to the stale snapshots. Polling allows for the delay.
    EXPECT_TRUE(QTest::qWaitFor([&] { return symbol() == "wifi.exclamationmark"; }));
    model.staleSnapshotsService().noteFresh(box.id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return symbol().isEmpty(); }));
}

TEST_F(SidebarViewGuiTest, ServerRowsShowAddressStarAndStatusGlyph) {
    Server server = namedServer("box");
    server.username = "dev";
    server.hostname = "host";
    EXPECT_EQ(ServerRow::addressLine(server), "dev@host");
    // The port is part of the line only when it differs from the usual one: "dev@host" becomes
    // "dev@host:2222".
    server.port = 2222;
    EXPECT_EQ(ServerRow::addressLine(server), "dev@host:2222");

    // The row stands alone, without model or sidebar, and is moved from state to state with
    // update(), as a list that reuses its rows would do.
    ServerRow row(server, ServerRowStatus::stale);
    const auto glyph = [&row] { return row.findChild<QWidget*>("serverRowStatusGlyph"); };
    EXPECT_EQ(glyph()->property("symbol").toString(), "wifi.exclamationmark");
    EXPECT_EQ(glyph()->toolTip(), "Connection to this server has gone quiet — what you see may "
                                  "be a snapshot until it reconnects.");
    row.update(server, ServerRowStatus::failed);
    EXPECT_EQ(glyph()->property("symbol").toString(), "exclamationmark.triangle.fill");
    row.update(server, ServerRowStatus::none);
    EXPECT_EQ(glyph()->property("symbol").toString(), "");
    EXPECT_EQ(row.findChild<QWidget*>("serverRowIcon")->toolTip(),
              "A server you've connected Pelicarte to.");
    server.isDefault = true;
    // The default mark reaches the tooltip through update() although the status stays the same, so
    // an unchanged status must not cut the update short.
    row.update(server, ServerRowStatus::none);
    EXPECT_EQ(row.findChild<QWidget*>("serverRowIcon")->toolTip(),
              "Your default server — new sessions start here unless you pick another.");
}

TEST_F(SidebarViewGuiTest, FailedStartSaysTheServersFailureWithItsSuggestion) {
    SidebarView& view = open();
    const QUuid id = QUuid::createUuid();
    // Records a failed attempt for the id, as a start that went wrong would. The latest attempt
    // replaces the one before, so each call sets a new message.
    const auto fail = [&](ConnectionDiagnostic diagnostic) {
        const auto attempt = model.serverConnectionsService().beginConnectionStateAttempt(
            id, SessionWriteSource::newTerminal);
        model.serverConnectionsService().finishConnectionStateAttempt(
            attempt, ConnectionState::failed(id, diagnostic));
    };
    fail(sidebarFailure("Refused.", "Check the port."));
    // Message and suggestion are joined by one space; without a suggestion, as below, nothing
    // trails the message.
    EXPECT_EQ(view.newTerminalFailureMessage(id), "Refused. Check the port.");
    fail(sidebarFailure("Refused."));
    EXPECT_EQ(view.newTerminalFailureMessage(id), "Refused.");
    // A server whose last state is connected has no failure to quote, which leaves the generic
    // sentence.
    const auto attempt = model.serverConnectionsService().beginConnectionStateAttempt(
        id, SessionWriteSource::newTerminal);
    model.serverConnectionsService().finishConnectionStateAttempt(attempt,
                                                                  ConnectionState::connected(id));
    EXPECT_EQ(view.newTerminalFailureMessage(id), "Couldn't start a new terminal on this server.");
}

TEST_F(SidebarViewGuiTest, OptionsMenuListsServersLaunchersFromTwoAndTheAccountSection) {
    open();
    // Clears the launchers first, so the texts below do not depend on what the preferences start
    // with.
    model.preferencesAsking().replaceTerminalLaunchers({});
    const Server box = addServer("box");
    addServer("spare");
    EXPECT_EQ(sidebar->newTerminalRow()->startButton()->text(), "New terminal on box");
    // Without launchers there is no "Start with…" section at all, while the servers and the
    // account section are present regardless.
    EXPECT_EQ(optionsMenu(), (QStringList{"## Open on…", "box", "spare", "--",
                                          "## Start with account…", "Look up available accounts"}));

    const TerminalLauncher claude{QUuid::createUuid(), "Claude", "claude"};
    const TerminalLauncher codex{QUuid::createUuid(), "Codex", "  codex --fast\n"};
    model.preferencesAsking().replaceTerminalLaunchers({claude});
    sidebarSettle();
    EXPECT_EQ(sidebar->newTerminalRow()->startButton()->text(), "New Claude terminal on box");
    // A single launcher is named on the button already, and there is nothing to choose from; the
    // section appears from the second one on.
    EXPECT_FALSE(optionsMenu().contains("## Start with…"));
    model.preferencesAsking().replaceTerminalLaunchers({claude, codex});
    model.preferencesAsking().chooseDefaultLauncher(codex.id);
    sidebarSettle();
    EXPECT_EQ(optionsMenu(),
              (QStringList{"## Open on…", "box", "spare", "--", "## Start with…", "Claude", "Codex",
                           "--", "## Start with account…", "Look up available accounts"}));
    EXPECT_EQ(sidebar->newTerminalRow()->startButton()->text(), "New Codex terminal on box");

    QMenu menu;
    sidebar->newTerminalRow()->fillOptionsMenu(menu);
    // The mark is kept in a dynamic property of the action, not in its checked state, so
    // isChecked() would not tell.
    const auto checked = [&menu](const QString& text) {
        return sidebarMenuItem(menu, text)->property("checkmark").toBool();
    };
    EXPECT_TRUE(checked("box"));
    EXPECT_FALSE(checked("spare"));
    EXPECT_TRUE(checked("Codex"));
    EXPECT_FALSE(checked("Claude"));
    // Choosing a launcher must not move the start to another server: no server is marked as
    // default, so it stays the first one.
    EXPECT_EQ(box.id, sidebar->newTerminalRow()->server().id);
}

TEST_F(SidebarViewGuiTest, AccountSectionFollowsTheLookupState) {
    open();
    const Server box = addServer("box");
    const auto section = [&] {
        QMenu menu;
        sidebar->newTerminalRow()->fillAccountSection(menu);
        return sidebarMenuText(menu);
    };
    // Holds back the replies to commands that mention the account tool, which keeps the lookup in
    // flight until finishAccountLookup() releases it.
    const auto hold = [&](const QString& command) { return command.contains("kctoken"); };
    // One account for each kind of row: rate-limited with priority 1, one without a priority, and
    // one with priority -1 that also has a 20 and the name "ci" to show.
    const auto found = testing::ScriptedReply::text(
        testing::accountToolReply({{"slow@x", 1, "rate_limited"},
                                   {"free@x", std::nullopt},
                                   {"high@x", -1, "working", 20, "ci"}}));
    EXPECT_EQ(section(), QStringList{"Look up available accounts"});
    accountTool.hold = hold;
    startAccountLookup(box.id, found);
    // Can only be seen because the reply is held; otherwise the lookup might be over before the
    // menu is read.
    EXPECT_EQ(section(), QStringList{"[Looking up accounts…]"});
    finishAccountLookup();
    // A tool that lists nothing, a server out of reach, and one refusing the key.
    const struct {
        testing::ScriptedReply answer;
        QString line;
    } failures[] = {
        {testing::ScriptedReply::text(testing::accountToolReply({})),
         "No Claude accounts found on this server"},
        {testing::ScriptedReply::error(SSHError::unreachable("box", 22, "Connection refused")),
         "Couldn't reach the server to look up accounts"},
        {testing::ScriptedReply::error(SSHError::authenticationFailed("Permission denied")),
         "The server refused this device's key — re-install it on the server"},
    };
    // The empty listing comes first and replaces the accounts found above, so the two failures
    // that follow are shown with no accounts left in the section.
    for (const auto& failure : failures) {
        startAccountLookup(box.id, failure.answer);
        finishAccountLookup();
        EXPECT_EQ(section(), (QStringList{"[" + failure.line + "]", "Try again"}));
    }

    startAccountLookup(box.id, found);
    finishAccountLookup();
    // A lookup over known accounts keeps them on screen.
    accountTool.hold = hold;
    startAccountLookup(box.id, found);
    // Read while the lookup is still held: the accounts take the place of the "Looking up" line.
    // They are sorted by priority, -1 before 1, with the one that has none under "Other". The
    // details follow the address, as in "high@x  [20x]  as ci".
    EXPECT_EQ(section(), (QStringList{"## Priority -1", "high@x  [20x]  as ci", "## Priority 1",
                                      "[slow@x  rate-limited]", "## Other", "free@x", "--",
                                      "Refresh account list"}));
    QMenu menu;
    sidebar->newTerminalRow()->fillAccountSection(menu);
    // The item is looked up without brackets, since those only mark it as disabled in the text
    // form of the menu.
    EXPECT_EQ(sidebarMenuItem(menu, "slow@x  rate-limited")->property("symbol"), "tortoise.fill");
    EXPECT_EQ(sidebarMenuItem(menu, "free@x")->property("symbol"), "checkmark.circle.fill");
    testing::keepScreenshot(menu.grab().toImage(), "sidebar-account-picker");
    // Ends the held lookup before the fixture is torn down, so no request is left waiting on
    // accountTool.
    finishAccountLookup();
}

TEST_F(SidebarViewGuiTest, DuplicateRequestsAndNewServersReachOnlyThisWindow) {
    SidebarView& view = open();
    WindowEventBus otherBus;
    QSignalSpy here(&bus, &WindowEventBus::openSidebar);
    QSignalSpy there(&otherBus, &WindowEventBus::openSidebar);
    const QUuid id = QUuid::createUuid();
    view.openNewlyAddedServer(id);
    ASSERT_EQ(here.size(), 1);
    // The request travels as a map in the signal, and WindowRequestInfo turns it back into a
    // selection that can be compared.
    EXPECT_EQ(WindowRequestInfo::selection(here[0][0].toMap()), SidebarSelection::server(id));
    EXPECT_EQ(there.size(), 0);

    // A finished duplicate asks for its window.
    const SessionWindowKey key{id, "work-1", std::nullopt, "work-1"};
    DuplicateSession::Success duplicated;
    duplicated.tmuxSession = "work-1";
    model.sessionCreationService().finishDuplicate(duplicated, id, "plain");
    sidebarSettle();
    EXPECT_EQ(opened, QList<SessionWindowKey>{key});
    // The view has to clear the pending window once it has opened it. Otherwise a later update
    // would open it again, which the second settle and the unchanged count rule out.
    EXPECT_FALSE(model.sessionCreationService().pendingDuplicateWindow().get());
    sidebarSettle();
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(SidebarViewGuiTest, KeyboardReachesRowsAndMenusAndTheAuditPasses) {
    open();
    addServer("alpha", true);
    addServer("beta");
    QSignalSpy routes(&bus, &WindowEventBus::openSidebar);
    // focusWidget() is null unless a window of the application is active, so the keyboard steps
    // below depend on this.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QPushButton* const start = sidebar->newTerminalRow()->startButton();
    start->setFocus();
    // Each key goes to whatever has the focus at that moment, so the walk with Down from the start
    // button to the options button and on to the first row is tested as a chain.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), sidebar->newTerminalRow()->optionsButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ServerRow* const first = sidebar->serversSection().rows().value(0);
    ASSERT_EQ(QApplication::focusWidget(), first);
    // Return on a row acts like choosing it: the window is asked over its own bus to show that
    // server.
    QTest::keyClick(first, Qt::Key_Return);
    ASSERT_EQ(routes.size(), 1);
    EXPECT_EQ(WindowRequestInfo::selection(routes[0][0].toMap()),
              SidebarSelection::server(first->server().id));

    // The context-menu key opens the row's menu; arrows and Return choose in it.
    QTest::keyClick(first, Qt::Key_Down);
    ServerRow* const second = sidebar->serversSection().rows().value(1);
    ASSERT_EQ(QApplication::focusWidget(), second);
    QTest::keyClick(second, Qt::Key_Menu);
    QMenu* menu = nullptr;
    // The popup may appear only after the key event has been handled, so the test polls for it.
    // The object name below then confirms that it is the row's menu.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu != nullptr;
    }));
    EXPECT_EQ(menu->objectName(), "serverRowMenu");
    // The first Down lands on "Edit beta…", the second on "Hide beta from sidebar", and Return
    // chooses it; that is why only alpha is left.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    sidebarSettle();
    EXPECT_EQ(rowNames(), QStringList{"alpha"});

    // The options menu runs its own loop: look at it and close it from inside.
    QMenu* const options = sidebar->newTerminalRow()->optionsMenu();
    bool optionsShown = false;
    // Armed before the key press, since that call may not return until the menu is closed. Escape
    // from inside the menu's loop is what ends it, and without it the test would hang there.
    QTimer::singleShot(300, options, [&] {
        optionsShown = QApplication::activePopupWidget() == options;
        testing::keepScreenshot(options->grab().toImage(), "sidebar-options-menu");
        QTest::keyClick(options, Qt::Key_Escape);
    });
    sidebar->newTerminalRow()->optionsButton()->setFocus();
    QTest::keyClick(sidebar->newTerminalRow()->optionsButton(), Qt::Key_Space);
    // Guards against a menu that never opened: the flag turns true only if the options menu was
    // the active popup when the timer fired. The wait also covers a press that returned before the
    // timer did.
    EXPECT_TRUE(QTest::qWaitFor([&] { return optionsShown; }, 2000));

    testing::keepScreenshot(window.grab().toImage(), "sidebar");
    // Runs last, over the whole window with its rows and buttons in place; on failure the report
    // is printed with the test result.
    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();
}

} // namespace
} // namespace pelicarte
