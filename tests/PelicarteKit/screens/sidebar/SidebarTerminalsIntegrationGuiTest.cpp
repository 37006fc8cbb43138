/*
 * Runs the sidebar and a session list's account menus against a real sshd and tmux, so that
 * starting terminals, looking up accounts and reconnecting are judged by what the server ends up
 * with. SetUp lays out the key user's home before the model connects, and the scripts placed there
 * answer the model's commands. The tests trigger buttons and menu entries, wait on the model's own
 * signals and then compare with tmux's session list. Sessions opened in the same window arrive on
 * the event bus, those in their own window in a recorded list.
 */
#include "PelicarteKit/agents/TokenAccounts.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/screens/mainwindow/RootView.h"
#include "PelicarteKit/screens/sessions/AccountMenuRows.h"
#include "PelicarteKit/screens/sessions/SessionAccountMenus.h"
#include "PelicarteKit/screens/sidebar/NewTerminalRow.h"
#include "PelicarteKit/screens/sidebar/SidebarView.h"
#include "PelicarteKit/servers/ConnectionState.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/windows/SessionWindows.h"

#include "support/model/ModelOverSshd.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using namespace std::chrono_literals;

// The folder comes in as a compile definition, so the test does not depend on the directory it is
// run from.
const QString sidebarAgentFixtures = QStringLiteral(PELICARTE_AGENT_FIXTURES);

// An account tool on the server: four Claude accounts in one priority group (one of them with an
// address that would run commands if it reached a shell), a rate-limited one, and an account
// whose agent gives up at once.
const QByteArray sidebarKctoken = R"SH(#!/bin/sh
case "$1" in
check)
    cat <<'JSON'
{"accounts": [
  {"email": "b@x.io", "provider": "claude", "status": "working", "ok": true, "priority": 1},
  {"email": "A@x.io", "provider": "claude", "status": "working", "ok": true, "priority": 1},
  {"email": "a@x.io", "provider": "claude", "status": "working", "ok": true, "priority": 1},
  {"email": "x'$(touch x);@x.io", "provider": "claude", "status": "working", "ok": true, "priority": 2},
  {"email": "slow@x.io", "provider": "claude", "status": "rate_limited", "priority": -1},
  {"email": "busy@x.io", "provider": "claude", "status": "working", "ok": true}
]}
JSON
    ;;
use)
    [ "$2" = "busy@x.io" ] && exit 1
    exec "$(dirname "$0")/claude" "$2"
    ;;
*)
    exit 2
    ;;
esac
)SH";

// Turns a menu into comparable lines: a disabled entry becomes "[text]" and a titled separator "##
// title". Separators without a title are dropped, so the expected lists here do not show where
// plain dividers stand.
QStringList sidebarIntegrationMenu(const QMenu& menu) {
    QStringList lines;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator())
            lines << (action->isEnabled() ? action->text() : "[" + action->text() + "]");
        else if (!action->text().isEmpty())
            lines << "## " + action->text();
    return lines;
}

QAction* sidebarIntegrationItem(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text().startsWith(text))
            return action;
    return nullptr;
}

// The sidebar and a session list's account menus over a model that reaches a real sshd and tmux;
// the key user's login shells find the stand-in agent and the account tool in ~/bin.
class SidebarTerminalsIntegration : public testing::ModelOverSshd {
protected:
    // The home is emptied and filled before the base SetUp, so files from an earlier test cannot
    // leak in and the tools are in place before any connection is made. The model is created after
    // that, and the sidebar last, since it takes its services from the model.
    void SetUp() override {
        home = server->keyUserHome();
        QDir(home).removeRecursively();
        QDir().mkpath(home + "/bin");
        writeFile(".profile", "PATH=\"$HOME/bin:$PATH\"\n");
        ASSERT_TRUE(QFile::copy(sidebarAgentFixtures + "/claude", home + "/bin/claude"));
        writeFile("bin/kctoken", sidebarKctoken);
        // A freshly written file is not executable, and the login shell could not run the account
        // tool without these bits.
        QFile::setPermissions(home + "/bin/kctoken", QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ExeOwner | QFile::ReadOther |
                                                         QFile::ExeOther);

        ModelOverSshd::SetUp();
        fixture.useWallClock();
        useOutsideStoreConnections();
        model = &makeModel();
        model->preferencesAsking().replaceTerminalLaunchers({claude});

        SidebarView::Environment environment;
        environment.openWindow = [this](const SessionWindowKey& key) { opened.append(key); };
        sidebar = std::make_unique<SidebarView>(RootView::sidebarServices(*model), bus, focus,
                                                std::move(environment));
        sidebar->resize(300, 600);
        sidebar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sidebar.get()));
        QTest::qWait(10);
    }
    // The view goes first because it works on the model's services, and background work is ended
    // before the base class takes down the rest.
    void TearDown() override {
        sidebar.reset();
        endBackgroundWork();
        ModelOverSshd::TearDown();
    }

    static QString shell(const QString& command) {
        return QString::fromUtf8(server->runAsKeyUser(command)).trimmed();
    }
    // When no tmux server runs on the socket, the error text is discarded and "true" makes the
    // command succeed. The output is then empty, and SkipEmptyParts turns it into an empty list
    // instead of one blank name.
    static QStringList sessions(const QString& socket = "default") {
        return shell("tmux -L '" + socket +
                     "' list-sessions -F '#{session_name}' 2>/dev/null; true")
            .split('\n', Qt::SkipEmptyParts);
    }
    // A start counts as over when creatingTerminal drops, whether it worked or not, so callers
    // still have to check the outcome. The minute allows for a slow login over ssh.
    bool waitForStart() const {
        return QTest::qWaitFor([this] { return !sidebar->creatingTerminal().get(); }, 60000);
    }
    // Fills a new menu on each call, so the lines show the account state of that moment.
    QStringList accountSection() const {
        QMenu menu;
        sidebar->newTerminalRow()->fillAccountSection(menu);
        return sidebarIntegrationMenu(menu);
    }
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on to wait
    // for a start that was never asked for.
    void chooseAccount(const QString& email) const {
        QMenu menu;
        sidebar->newTerminalRow()->fillAccountSection(menu);
        QAction* const item = sidebarIntegrationItem(menu, email);
        ASSERT_TRUE(item);
        item->trigger();
    }

    QString home;
    AppModel* model = nullptr;
    const TerminalLauncher claude{QUuid::createUuid(), QStringLiteral("Claude"),
                                  QStringLiteral("claude")};
    WindowEventBus bus;
    WindowFocus focus;
    std::unique_ptr<SidebarView> sidebar;
    QList<SessionWindowKey> opened;
};

TEST_F(SidebarTerminalsIntegration, NewTerminalsStartOnceOpenWhereAskedAndReportFailures) {
    QSignalSpy openedHere(&bus, &WindowEventBus::openSession);
    QPushButton* const start = sidebar->newTerminalRow()->startButton();
    EXPECT_EQ(start->text(), "New Claude terminal on Box");

    // Two quick clicks make one session, shown in this window.
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(start->text(), "Starting…");
    QTest::mouseClick(start, Qt::LeftButton);
    // This third request goes past the button straight to the view, so a button that merely
    // ignores clicks would not be enough to keep the count at one session.
    sidebar->startNewTerminal(box.id, std::nullopt, false);
    ASSERT_TRUE(waitForStart());
    EXPECT_EQ(sessions().size(), 1) << sessions().join(",").toStdString();
    ASSERT_EQ(openedHere.size(), 1);
    const auto target = openedHere[0][0].value<SessionNavigationTarget>();
    EXPECT_EQ(target.serverId, box.id);
    // The name is compared with tmux's own listing, which shows that the window navigates to the
    // session that was really created.
    EXPECT_EQ(target.sessionName, sessions().value(0));
    EXPECT_EQ(target.socketName, std::nullopt);
    EXPECT_EQ(target.title, std::nullopt);

    // A Ctrl-click opens the session's own window and asks it to expand.
    QTest::qWait(50);
    QTest::mouseClick(start, Qt::LeftButton, Qt::ControlModifier);
    ASSERT_TRUE(waitForStart());
    ASSERT_EQ(opened.size(), 1);
    // The count is still the one from the plain click: a Ctrl-click must not also switch this
    // window to the new session.
    EXPECT_EQ(openedHere.size(), 1);
    EXPECT_TRUE(sessions().contains(opened[0].sessionName));
    EXPECT_EQ(model->sessionWindows().sessionWindowExpandSignal().get().epoch(opened[0].id()), 1u);

    // "Start with…" makes the launcher the default, trimmed, even when its start fails; the
    // failure stays in the toast.
    const TerminalLauncher missing{QUuid::createUuid(), QStringLiteral("Missing"),
                                   QStringLiteral("  no-such-launcher-here --go \n")};
    model->preferencesAsking().replaceTerminalLaunchers({claude, missing});
    QMenu menu;
    sidebar->newTerminalRow()->fillOptionsMenu(menu);
    // The menu was filled after the launchers were replaced; with a single launcher there would be
    // no entry to pick.
    sidebarIntegrationItem(menu, "Missing")->trigger();
    EXPECT_EQ(model->preferences().defaultLauncherId().get(), missing.id);
    ASSERT_TRUE(waitForStart());
    const std::optional<QuickRecoverToast> toast = sidebar->quickRecoverToast().get();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->kind, QuickRecoverToast::Kind::failure);
    EXPECT_EQ(toast->message, sidebar->newTerminalFailureMessage(box.id));
    // The generic sentence is the fallback when no failure is known for the server, so ruling it
    // out shows that the toast carries the server's real error.
    EXPECT_NE(toast->message, "Couldn't start a new terminal on this server.");
    EXPECT_TRUE(toast->message.contains("no-such-launcher-here")) << toast->message.toStdString();
    EXPECT_EQ(openedHere.size(), 1);
}

TEST_F(SidebarTerminalsIntegration, AccountsAreLookedUpGroupedAndStartedOnTheirSocket) {
    QSignalSpy openedHere(&bus, &WindowEventBus::openSession);
    EXPECT_EQ(accountSection(), QStringList{"Look up available accounts"});
    QMenu menu;
    sidebar->newTerminalRow()->fillAccountSection(menu);
    // The menu was filled before any lookup, so its first and only entry is the one that starts
    // it.
    menu.actions()[0]->trigger();
    EXPECT_EQ(accountSection(), QStringList{"[Looking up accounts…]"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return model->tokenAccounts().tokenRefreshInFlight().get().isEmpty(); }, 30000));
    const QString hostile = "x'$(touch x);@x.io";
    // Groups run by ascending priority, -1, 1, 2, with accounts that have none under "Other" at
    // the end. Inside a group the order is by address, not by the tool's output: b, A, a comes
    // back as A, a, b. The rate-limited account is listed but cannot be chosen.
    EXPECT_EQ(accountSection(),
              (QStringList{"## Priority -1", "[slow@x.io  rate-limited]", "## Priority 1", "A@x.io",
                           "a@x.io", "b@x.io", "## Priority 2", hostile, "## Other", "busy@x.io",
                           "Refresh account list"}));

    // The hostile address runs nothing and opens nothing.
    chooseAccount(hostile);
    ASSERT_TRUE(waitForStart());
    // The address holds "$(touch x)". Had a shell expanded it in the home directory, a file named
    // x would be there and the command would print "made".
    EXPECT_EQ(shell("test -e \"$HOME/x\" && echo made; true"), "");
    EXPECT_EQ(openedHere.size(), 0);

    chooseAccount("a@x.io");
    ASSERT_TRUE(waitForStart());
    ASSERT_EQ(openedHere.size(), 1);
    const auto target = openedHere[0][0].value<SessionNavigationTarget>();
    EXPECT_EQ(target.socketName, QString("kc"));
    EXPECT_EQ(target.title, std::nullopt);
    // Sessions started for an account live on the tmux socket "kc", apart from the default one, so
    // the target has to carry the socket name for the window to find its session.
    EXPECT_TRUE(sessions("kc").contains(target.sessionName));

    // A key the server does not know: the lookup says so and keeps the accounts.
    const QString strangerPath = QDir(home).filePath("stranger");
    ASSERT_EQ(
        QProcess::execute("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", strangerPath}), 0);
    QFile strangerKey(strangerPath);
    ASSERT_TRUE(strangerKey.open(QIODevice::ReadOnly));
    // Stored under the same name that importedKey refers to below, which is how the connection
    // finds this key.
    fixture.secretStore->save(strangerKey.readAll(), QStringLiteral("stranger-key"));
    // A lookup that finds none empties the list first.
    writeScript("kctoken", R"(echo '{"accounts": []}')");
    AccountMenuRows::startLookup(model->tokenAccounts(), box.id);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return model->tokenAccounts().tokenRefreshInFlight().get().isEmpty(); }, 30000));
    ASSERT_EQ(accountSection(),
              (QStringList{"[No Claude accounts found on this server]", "Try again"}));
    // The copy keeps the id of box, so the lookup below still asks for box.id but now logs in with
    // a key that sshd has no entry for.
    Server stranger = box;
    stranger.authMethod = ServerAuthMethod::importedKey(QStringLiteral("stranger-key"));
    testing::saveServers(model->savedServersService(), {stranger});
    QTest::qWait(10);
    AccountMenuRows::startLookup(model->tokenAccounts(), box.id);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return model->tokenAccounts().tokenRefreshInFlight().get().isEmpty(); }, 30000));
    EXPECT_EQ(accountSection(),
              (QStringList{"[The server refused this device's key — re-install it on the server]",
                           "Try again"}));
}

TEST_F(SidebarTerminalsIntegration, ReconnectWaitsForConfirmationAndKeepsTheOldSessionOnFailure) {
    // The sleep keeps the session alive for longer than the test can take, so if "old" vanishes it
    // was the reconnect that stopped it.
    shell("tmux new-session -d -s old 'sleep 1000'");
    QList<SessionNavigationTarget> shown;
    QWidget page;
    SessionAccountMenus menus(
        model->tokenAccounts(), model->workspaceList(), box.id,
        [&](const SessionNavigationTarget& t) { shown.append(t); }, &page);
    TmuxSession old;
    old.name = "old";
    AccountMenuRows::startLookup(model->tokenAccounts(), box.id);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return model->tokenAccounts().tokenRefreshInFlight().get().isEmpty(); }, 30000));

    QMenu context;
    menus.addSubmenus(context, old);
    // The submenu is picked by position, so the test relies on addSubmenus placing the reconnect
    // entry second.
    QMenu* const reconnect = context.actions()[1]->menu();
    ASSERT_TRUE(reconnect);
    EXPECT_EQ(context.actions()[1]->text(), "Reconnect on another account…");
    // The accounts come in the same order as in the sidebar, but flat: a priority heading would
    // show up here as a "## " line.
    EXPECT_EQ(sidebarIntegrationMenu(*reconnect),
              (QStringList{"[slow@x.io  rate-limited]", "A@x.io", "a@x.io", "b@x.io",
                           "x'$(touch x);@x.io", "busy@x.io", "Refresh account list"}));

    sidebarIntegrationItem(*reconnect, "b@x.io")->trigger();
    QMessageBox* dialog = menus.reconnectDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->text(), "Reconnect on another account?");
    EXPECT_EQ(dialog->informativeText(),
              "This stops “old” and the conversation running in it, then starts a fresh session "
              "on b@x.io. The current conversation can’t be moved to the new account, so it will "
              "be lost.");
    QAbstractButton* cancel = nullptr;
    QAbstractButton* confirm = nullptr;
    // The conditional picks which of the two pointers is assigned: the destructive button goes to
    // confirm, and a button of any other role to cancel.
    for (QAbstractButton* button : dialog->buttons())
        (dialog->buttonRole(button) == QMessageBox::DestructiveRole ? confirm : cancel) = button;
    ASSERT_TRUE(confirm && cancel);
    EXPECT_EQ(confirm->text(), "Reconnect on b@x.io");
    cancel->click();
    QTest::qWait(10);
    // Cancelling has to clear the pending reconnect as well as close the dialog, otherwise the
    // choice would linger.
    EXPECT_FALSE(menus.pendingReconnect());
    EXPECT_TRUE(sessions().contains("old"));

    // The new session fails to come up: the old one stays and nothing opens.
    shell("tmux -L kc set-hook -g session-created "
          "'if -F \"#{m:kc-busy*,#{session_name}}\" kill-session' 2>/dev/null; true");
    sidebarIntegrationItem(*reconnect, "busy@x.io")->trigger();
    ASSERT_TRUE(menus.reconnectDialog());
    for (QAbstractButton* button : menus.reconnectDialog()->buttons())
        if (menus.reconnectDialog()->buttonRole(button) == QMessageBox::DestructiveRole)
            button->click();
    EXPECT_FALSE(menus.pendingReconnect());
    // The failed connection state marks the end of the attempt. Checking the old session earlier
    // would prove nothing, since it could still be stopped later.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return model->serverConnections().connectionState().get().kind() ==
                   ConnectionState::Kind::failed;
        },
        60000));
    // Leaves time for a late kill or a late opening to show before the final checks.
    QTest::qWait(200);
    EXPECT_TRUE(sessions().contains("old"));
    EXPECT_TRUE(shown.isEmpty());
}

} // namespace
} // namespace pelicarte
