/*
 * Runs a main window against a real SSH server with tmux and checks which session gets the keys
 * when the shown session ends or another one is clicked. Tests create sessions by tmux commands on
 * the server, open them over the window's bus and read a session's screen back from tmux, so what
 * counts is what reached the shell and not what the window believes. The echo commands typed
 * contain a sum: the result on a screen proves that the shell ran the line, while the text before
 * it already shows that keys arrived.
 */
#include "MainFrameRig.h"

#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/screens/mainwindow/EndedSessionNotice.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/screens/pane/TerminalSurface.h"
#include "PelicarteKit/screens/sidebar/WorkspaceSessionLine.h"
#include "PelicarteKit/screens/sidebar/WorkspaceSidebarRow.h"
#include "PelicarteKit/screens/sidebar/WorkspacesSection.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"
#include "support/OnboardingScreenshots.h"

#include "PelicarteCore/ssh/SSHConnectionFactory.h"
#include "PelicarteCore/tmux/TmuxCommands.h"

#include "Kestrix/view/TerminalView.h"

#include "support/AccessibilityAudit.h"
#include "support/SshServerSuite.h"
#include "support/WaitUntil.h"
#include "support/model/ConnectionFactoriesBy.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using testing::FrameWindow;
using testing::waitUntil;

// A main window over a model whose one server is a real sshd with tmux behind it.
class DetailDismissalGuiTest : public testing::SshServerSuite {
protected:
    // The address and port come from the running server, so the entry is filled in here and saved
    // to the model before a test opens a window.
    void SetUp() override {
        box.hostname = server->host();
        box.port = server->port();
        box.username = server->keyUser();
        // This name must match the one under which prepare saves the private key.
        box.authMethod = ServerAuthMethod::importedKey(QStringLiteral("box-key"));
        testing::saveServers(rig.model.savedServersService(), {box});
    }
    // Ends the sessions of this test, since a later new-session with the same name would fail. The
    // closing true keeps the command successful when no tmux server is running.
    void TearDown() override { tmux("tmux kill-server 2>/dev/null; true"); }

    // Stores the client key and makes the model's background connections real SSH ones. It is
    // static because the rig takes its address while being initialized, before box is constructed.
    static void prepare(testing::AppModelFixture& fixture) {
        fixture.secretStore->save(server->clientPrivateKey(), QStringLiteral("box-key"));
        fixture.dependencies.backgroundConnectionFactoryProvider =
            pelicarte::testing::connectionFactoriesBy(
                [](std::shared_ptr<SecretStoring> secretStore,
                   std::shared_ptr<KnownHostsStoring> knownHosts) {
                    return std::make_shared<SSHConnectionFactory>(secretStore, knownHosts, false);
                });
    }

    static QByteArray tmux(const QString& command) { return server->runAsKeyUser(command); }
    // The equals sign makes tmux match the whole name; without it a name also matches as a prefix
    // of another. The quotes keep the remote shell from interpreting the sign.
    static QString target(const QString& name) {
        return "'" + TmuxCommands::escape("=" + name) + "'";
    }
    // The colon after the name turns the session into a pane target, meaning its current window
    // and active pane.
    static QString screen(const QString& name) {
        return QString::fromUtf8(tmux("tmux capture-pane -p -t " + target(name + ":")));
    }
    static bool attached(const QString& name) {
        return !tmux("tmux list-clients -t " + target(name)).trimmed().isEmpty();
    }
    // Opens the session on top of the window's detail column and waits until its shell shows.
    TerminalPaneView* open(FrameWindow& window, const QString& name) {
        // A missing pane skips the wait, and a failed wait is recorded without ending the test, so
        // callers check the returned pointer before using it.
        Q_EMIT window.bus->openSession({box.id, name, std::nullopt, std::nullopt});
        TerminalPaneView* pane = shownPane(window);
        EXPECT_TRUE(pane && waitUntil([&] { return attached(name); }, 20000)) << name.toStdString();
        return pane;
    }
    // Null when the top view is not a route, as with the root list, or when the route has no pane.
    // The top view changes as sessions open and end, so tests ask again after such a step.
    static TerminalPaneView* shownPane(FrameWindow& window) {
        auto* const route = qobject_cast<DetailRouteView*>(window.detail().topView());
        return route ? route->pane() : nullptr;
    }

    testing::MainFrameRig rig{&DetailDismissalGuiTest::prepare};
    Server box = testing::namedServer(QStringLiteral("Box"));
};

// The shown session ends and its pane goes: the session under it comes back, but the keyboard
// stays with a notice naming it until the user picks it, so keys typed meanwhile reach no session.
TEST_F(DetailDismissalGuiTest, TheSessionUncoveredByAnEndedOneWaitsToBePicked) {
    // Detached sessions have no terminal to take a size from, so the size is given.
    tmux("tmux new-session -d -x 80 -y 24 -s agent && tmux new-session -d -x 80 -y 24 -s ends");
    FrameWindow& window = rig.open();
    window.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.window.get()));
    ASSERT_TRUE(open(window, QStringLiteral("agent")));
    // Opened on top of the first session, so the path holds two entries and falls to one when this
    // session ends.
    TerminalPaneView* const ends = open(window, QStringLiteral("ends"));
    ASSERT_TRUE(ends);
    kestrix::TerminalView* const endsTerminal = &ends->surface()->terminalView();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == endsTerminal; }));

    // Leaving the only shell of the session ends the session itself, and the window learns of it
    // over the connection.
    QTest::keyClicks(endsTerminal, QStringLiteral("exit"));
    QTest::keyClick(endsTerminal, Qt::Key_Return);
    EndedSessionNotice& notice = window.detail().endedSessionNotice();
    ASSERT_TRUE(waitUntil([&] { return window.path().size() == 1 && notice.isVisible(); }, 30000));
    TerminalPaneView* const agent = shownPane(window);
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->session().sessionName, QStringLiteral("agent"));
    EXPECT_EQ(notice.text(),
              EndedSessionNotice::message(QStringLiteral("ends"), QStringLiteral("agent")));
    kestrix::TerminalView& agentTerminal = agent->surface()->terminalView();
    // The uncovered session must be attached again before the stray keys are typed; otherwise
    // their absence from its screen would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return agentTerminal.isVisible() && attached("agent"); }, 20000));

    // Typed as the user typed on after the exit: at whatever has the keyboard.
    QTest::qWait(1000);
    ASSERT_TRUE(QApplication::focusWidget());
    // The notice itself has the keyboard and not one of its buttons, which the space or Return
    // typed next could press.
    EXPECT_EQ(QApplication::focusWidget(), &notice);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("echo stray-$((6*7))"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // There is no event to wait for when nothing should arrive, so this gives wrongly sent keys
    // time to reach the server and show.
    QTest::qWait(1500);
    EXPECT_FALSE(screen(QStringLiteral("agent")).contains(QStringLiteral("stray-")));
    testing::keepScreenshot(window.window->grab().toImage(), "detail-after-ended-session");

    const auto audit = testing::auditAccessibility(*window.window);
    EXPECT_TRUE(audit.passed()) << audit.report();
    EXPECT_TRUE(audit.tabOrder.contains(&notice.typeHereButton()));
    EXPECT_TRUE(audit.tabOrder.contains(&notice.closeButton()));

    // Picked with the notice's button: the terminal takes the keyboard and the keys arrive.
    notice.typeHereButton().click();
    // Focus is awaited before typing, so that the first characters are not lost.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == &agentTerminal; }));
    EXPECT_FALSE(notice.isVisible());
    QTest::keyClicks(&agentTerminal, QStringLiteral("echo picked-$((6*7))"));
    QTest::keyClick(&agentTerminal, Qt::Key_Return);
    // The typed line holds the sum and not its result, so picked-42 can come only from the shell
    // having run it.
    EXPECT_TRUE(
        waitUntil([] { return screen(QStringLiteral("agent")).contains("picked-42"); }, 10000))
        << screen(QStringLiteral("agent")).toStdString();
    // Checked again after the pick: the earlier keys must not have been kept back and delivered
    // now.
    EXPECT_FALSE(screen(QStringLiteral("agent")).contains(QStringLiteral("stray-")));

    // Closed with Escape, the notice leaves the keyboard with no control: still no key reaches
    // the session until it is picked, here with a click.
    tmux("tmux new-session -d -x 80 -y 24 -s again");
    TerminalPaneView* const again = open(window, QStringLiteral("again"));
    ASSERT_TRUE(again);
    ASSERT_TRUE(waitUntil(
        [&] { return QApplication::focusWidget() == &again->surface()->terminalView(); }));
    // This time the session is ended from the server's side, without a key typed in the window.
    tmux("tmux kill-session -t " + target("again"));
    ASSERT_TRUE(waitUntil([&] { return window.path().size() == 1 && notice.isVisible(); }, 30000));
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == &notice; }));
    QTest::keyClick(&notice, Qt::Key_Escape);
    EXPECT_FALSE(notice.isVisible());
    // May be null after Escape. The keys then go to the window itself, as they would with no
    // control focused.
    QWidget* const after = QApplication::focusWidget();
    EXPECT_TRUE(!after || !shownPane(window)->isAncestorOf(after));
    QTest::keyClicks(after ? after : window.window.get(), QStringLiteral("echo esc-$((6*7))"));
    QTest::keyClick(after ? after : window.window.get(), Qt::Key_Return);
    kestrix::TerminalView& shownTerminal = shownPane(window)->surface()->terminalView();
    ASSERT_TRUE(waitUntil([&] { return shownTerminal.isVisible() && attached("agent"); }, 20000));
    QTest::mouseClick(&shownTerminal, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == &shownTerminal; }));
    QTest::keyClicks(&shownTerminal, QStringLiteral("echo clicked-$((6*7))"));
    QTest::keyClick(&shownTerminal, Qt::Key_Return);
    EXPECT_TRUE(
        waitUntil([] { return screen(QStringLiteral("agent")).contains("clicked-42"); }, 10000))
        << screen(QStringLiteral("agent")).toStdString();
    // The session has already printed the result of a later command, so keys that had slipped
    // through before would be on its screen by now.
    EXPECT_FALSE(screen(QStringLiteral("agent")).contains(QStringLiteral("esc-")));
}

// A click at the point and keys typed right after it, queued in the window's order as the
// windowing system queues them for a GUI thread too busy to take them yet.
void queueClickThenKeys(QWidget& window, QPoint at, const QString& keys) {
    // Events are posted to the native window and not to a widget, so the receiver is chosen when
    // each event is handled: the widget under the point for the click, and the one with the focus
    // for a key. The window must have been shown, as it has no handle before.
    QWindow* const handle = window.windowHandle();
    const QPointF point(at);
    const QPointF global(window.mapToGlobal(at));
    // The event queue takes ownership of posted events, so they are created with new and not
    // deleted here.
    QCoreApplication::postEvent(handle,
                                new QMouseEvent(QEvent::MouseButtonPress, point, point, global,
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(handle,
                                new QMouseEvent(QEvent::MouseButtonRelease, point, point, global,
                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    for (const QChar typed : keys) {
        // Qt's codes for letters are those of the capitals, so e is sent with the code of E while
        // the text keeps the small letter. A carriage return needs the Return key's own code.
        const int key =
            typed == QLatin1Char('\r') ? int(Qt::Key_Return) : typed.toUpper().unicode();
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(handle,
                                        new QKeyEvent(type, key, Qt::NoModifier, QString(typed)));
    }
}

// A row clicked while the GUI thread is busy: the keys typed right after the click reach the
// session clicked, never the one being left, however late the click is handled.
TEST_F(DetailDismissalGuiTest, KeysQueuedRightAfterARowClickReachTheClickedSession) {
    tmux("tmux new-session -d -x 80 -y 24 -s left && tmux new-session -d -x 80 -y 24 -s clicked");
    Workspace work;
    work.id = QUuid::createUuid();
    work.name = QStringLiteral("Work");
    // Both sessions belong to one workspace, so that the sidebar can offer a line for the second
    // while the first is shown.
    for (const QString& name : {QStringLiteral("left"), QStringLiteral("clicked")}) {
        WorkspaceItem item;
        item.id = QUuid::createUuid();
        item.serverId = box.id;
        item.tmuxSessionName = name;
        item.cachedTitle = name + QStringLiteral(" shell");
        work.items.append(item);
    }
    rig.model.workspaceListService().replaceWorkspaces({work});
    FrameWindow& window = rig.open();
    window.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.window.get()));
    TerminalPaneView* const left = open(window, QStringLiteral("left"));
    ASSERT_TRUE(left);
    kestrix::TerminalView* const leftTerminal = &left->surface()->terminalView();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == leftTerminal; }));
    WorkspaceSessionLine* clickedLine = nullptr;
    // The row or its lines may not be there at the first look, so this polls. The line must also
    // be visible, because the click is aimed at its place in the window.
    ASSERT_TRUE(waitUntil([&] {
        WorkspaceSidebarRow* const row = window.root->sidebar()->workspacesSection().row(work.id);
        for (WorkspaceSessionLine* line : row ? row->lines() : QList<WorkspaceSessionLine*>{})
            if (line->content().target.sessionName == QStringLiteral("clicked") &&
                line->isVisible())
                clickedLine = line;
        return clickedLine != nullptr;
    }));

    // Nothing runs the event loop between these posts, so the whole command, with its Return, is
    // queued before the click is handled. Keys sent on before the click has moved the focus would
    // end up in the session being left.
    queueClickThenKeys(*window.window,
                       clickedLine->mapTo(window.window.get(), clickedLine->rect().center()),
                       QStringLiteral("echo clicked-$((6*7))\r"));
    EXPECT_TRUE(
        waitUntil([] { return screen(QStringLiteral("clicked")).contains("clicked-42"); }, 20000))
        << screen(QStringLiteral("clicked")).toStdString();
    // The prefix is part of the typed text, so it would show here even if the command had not been
    // run.
    EXPECT_FALSE(screen(QStringLiteral("left")).contains(QStringLiteral("clicked-")))
        << screen(QStringLiteral("left")).toStdString();
    EXPECT_EQ(shownPane(window)->session().sessionName, QStringLiteral("clicked"));
}

} // namespace
} // namespace pelicarte
