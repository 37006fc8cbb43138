#include "MenuAppFixture.h"

#include "PelicarteApp/AppCommands.h"
#include "PelicarteApp/AppFeatures.h"
#include "PelicarteApp/MainWindow.h"
#include "PelicarteApp/SessionWindow.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/screens/mainwindow/DetailContainerView.h"
#include "PelicarteKit/screens/pane/DarkPaletteScope.h"
#include "PelicarteKit/screens/pane/StartupErrorBanner.h"
#include "PelicarteKit/screens/pane/TerminalPaneOverflowMenu.h"
#include "PelicarteKit/screens/pane/TerminalPaneToolbar.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/screens/sessions/SessionListView.h"
#include "PelicarteKit/screens/sessions/SessionRow.h"
#include "PelicarteKit/screens/sessionwindow/SessionToolbarButton.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"
#include "support/OnboardingScreenshots.h"

#include "Kestrix/view/TerminalView.h"

#include "PelicarteCore/persistence/SecretStore.h"

#include "support/RunTask.h"
#include "support/SecretServiceBus.h"
#include "support/SshServer.h"
#include "support/SuiteWindowManager.h"
#include "support/ThreadCensus.h"
#include "support/WaitUntil.h"

#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace pelicarte {
namespace {

const QString loginAccount = QStringLiteral("session-window-password");

// The application with its landed views over the loopback sshd's password account, whose
// password is in a real Secret Service. The owner's answers to the credential gate come from the
// test, which notes how many clients the session had when the owner was asked.
class SessionWindowPaneGuiTest : public testing::MenuAppFixture {
protected:
    static void SetUpTestSuite() {
        s_windowManager = new testing::SuiteWindowManager;
        ASSERT_TRUE(s_windowManager->isReady());
        testing::SshServer::ensurePasswordAccount();
        s_server = new testing::SshServer();
        s_server->start();
    }
    static void TearDownTestSuite() {
        delete s_server;
        delete s_windowManager;
    }

    SessionWindowPaneGuiTest() {
        fixture.dependencies.secretStore = std::make_shared<SecretStore>();
        fixture.dependencies.secretStore->save(testing::SshServer::accountPassword().toUtf8(),
                                               loginAccount);
        box.hostname = s_server->host();
        box.port = s_server->port();
        box.username = testing::SshServer::passwordUser();
        box.authMethod = ServerAuthMethod::password(loginAccount);
        fixture.servers->saveAll({box});
        fixture.ownerAuthorization = [this](QString reason) -> QCoro::Task<bool> {
            reasons.append(reason);
            clientsWhenAsked.append(attachedClients());
            co_return confirms;
        };
        tmux("tmux new-session -d -x 100 -y 30 -s pop");
    }
    ~SessionWindowPaneGuiTest() override {
        app.reset();
        tmux("tmux kill-server; true");
    }

    static QByteArray tmux(const QString& command) { return s_server->runAsPasswordUser(command); }
    static int attachedClients() {
        return QString::fromUtf8(tmux("tmux list-clients -t '=pop' 2>/dev/null; true"))
            .split('\n', Qt::SkipEmptyParts)
            .size();
    }
    static bool sessionRuns() {
        return tmux("tmux has-session -t '=pop' 2>/dev/null && echo yes; true").trimmed() == "yes";
    }

    // The main window, showing the server's sessions as listed now.
    MainWindow* openMainWindow() {
        MainWindow* const main = makeApp(std::make_shared<AppFeatures>()).openMainWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(main));
        testing::runTask(app->model().sessionDiscoveryService().refreshSessions(box.id));
        // The list shows the sessions of the active workspace: "pop" is filed there.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return app->model().workspaceList().activeWorkspaceId().get().has_value(); },
            10'000));
        WorkspaceItem item;
        item.id = QUuid::createUuid();
        item.serverId = box.id;
        item.tmuxSessionName = QStringLiteral("pop");
        app->model().workspaceListService().addItem(
            item, *app->model().workspaceList().activeWorkspaceId().get());
        return main;
    }
    static SessionRow* row(MainWindow* main) {
        SessionRow* found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (SessionListView* list : main->findChildren<SessionListView*>())
                    for (SessionRow* candidate : list->rows())
                        if (candidate->inputs().session.name == "pop" && candidate->isVisible())
                            found = candidate;
                return found != nullptr;
            },
            10'000));
        return found;
    }
    // The pane a plain click on the row pushes onto the main window's detail.
    TerminalPaneView* openInMainWindow(MainWindow* main) {
        SessionRow* const pop = row(main);
        if (!pop)
            return nullptr;
        QTest::mouseClick(pop, Qt::LeftButton);
        TerminalPaneView* pane = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                pane = detail(main).topView()->findChild<TerminalPaneView*>();
                return pane != nullptr;
            },
            5000));
        return pane;
    }
    static DetailContainerView& detail(MainWindow* main) {
        return *main->findChild<DetailContainerView*>();
    }
    static bool live(const TerminalPaneView& pane) {
        return QTest::qWaitFor([&] { return pane.sessionModel().channel() != nullptr; }, 30'000);
    }

    static inline testing::SuiteWindowManager* s_windowManager = nullptr;
    static inline testing::SshServer* s_server = nullptr;
    testing::SecretServiceBus secrets;
    Server box = testing::namedServer(QStringLiteral("Loop"));
    QStringList reasons;
    QList<int> clientsWhenAsked;
    bool confirms = true;
};

// Ctrl-click opens the session's own window: the owner is asked before it connects with the saved
// password, the window carries the pane with its toolbar and readable view, the Terminal menu acts
// on it, tucking leaves "Next session" alone, and closing the pane closes the window and leaves
// the session running.
TEST_F(SessionWindowPaneGuiTest, CtrlClickOpensAGatedWindowThatHostsTheWholePane) {
    MainWindow* const main = openMainWindow();
    SessionRow* const pop = row(main);
    ASSERT_TRUE(pop);
    QTest::mouseClick(pop, Qt::LeftButton, Qt::ControlModifier);
    const QString identity = SessionWindowKey{box.id, "pop", std::nullopt, std::nullopt}.id();
    QPointer<SessionWindow> window;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (window = app->sessionWindow(identity)); }, 10'000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    TerminalPaneView& pane = window->content().pane();
    ASSERT_TRUE(live(pane)) << pane.sessionModel().startupError().get().value_or("").toStdString();
    EXPECT_EQ(reasons, QStringList{"Connect to Loop using this saved server login."});
    EXPECT_EQ(clientsWhenAsked, QList<int>{0});
    EXPECT_EQ(attachedClients(), 1);
    EXPECT_EQ(window->windowTitle(), pane.displayLabel());

    TerminalPaneToolbar& buttons = pane.toolbar();
    EXPECT_TRUE(buttons.readingButton().isVisible());
    EXPECT_TRUE(buttons.overflowButton().isVisible());
    QTest::qWait(300);
    testing::keepScreenshot(window->grab().toImage(), "session-window-pane-light");
    buttons.readingButton().click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pane.readableOverlay() && pane.readableOverlay()->isVisible(); }, 5000));
    testing::keepScreenshot(window->grab().toImage(), "session-window-pane-readable");
    buttons.readingButton().click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.readableOverlay(); }, 5000));

    activate(window);
    const AppCommands::Actions& a = app->commands().actions();
    for (QAction* const command :
         {a.newSession, a.readableView, a.fixDisplay, a.findInTerminal, a.dictate})
        EXPECT_TRUE(command->isEnabled()) << command->text().toStdString();
    a.findInTerminal->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane.findBar() != nullptr; }, 2000));

    window->content().collapseButton().click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return buttons.shownItems() == QList<QWidget*>{&buttons.nextButton()}; }, 2000));
    EXPECT_TRUE(buttons.nextButton().isVisible());
    EXPECT_EQ(attachedClients(), 1) << "tucked, the pane stays attached";
    testing::keepScreenshot(window->grab().toImage(), "session-window-pane-tucked");
    window->content().collapseButton().click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return buttons.readingButton().isVisible(); }, 2000));

    TerminalPaneOverflowMenu& menu = buttons.overflowMenu();
    menu.rebuild();
    ASSERT_EQ(menu.actions().last()->text(), "Close window; leave running");
    menu.actions().last()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 20'000));
    EXPECT_TRUE(testing::waitUntil([&] { return attachedClients() == 0; }, 10'000));
    EXPECT_TRUE(sessionRuns());

    // Opened again, on a dark desktop, it attaches again without asking the owner again.
    testing::DarkPaletteScope dark(true);
    app->model().preferencesService().setTerminalTheme(TerminalTheme::dark);
    window = app->openSessionWindow({box.id, "pop", std::nullopt, std::nullopt});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(live(window->content().pane()));
    EXPECT_EQ(reasons.size(), 1);
    QTest::qWait(300);
    testing::keepScreenshot(window->grab().toImage(), "session-window-pane-dark");
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 10'000));
}

// Each host's pane carries what the application's features put into panes; closed in the main
// window's detail or in its own window, it lets go of its session model, its terminal and its
// reader and writer threads.
TEST_F(SessionWindowPaneGuiTest, AClosedPaneEndsItsThreadsAndTerminalInEachHost) {
    MainWindow* const main = openMainWindow();
    const int threadsBefore = testing::paneThreads();
    const auto expectLetGo = [&](TerminalPaneView& pane, const auto& close, const char* host) {
        ASSERT_TRUE(live(pane)) << host;
        EXPECT_TRUE(pane.findChild<QWidget*>(QStringLiteral("steeringSuggestionBanner"))) << host;
        ASSERT_TRUE(testing::waitUntil([&] { return attachedClients() == 1; }, 20'000)) << host;
        const QPointer<TerminalSessionModel> model(&pane.sessionModel());
        const QPointer<kestrix::TerminalView> terminal(pane.findChild<kestrix::TerminalView*>());
        ASSERT_TRUE(terminal) << host;
        EXPECT_EQ(testing::paneThreads(), threadsBefore + 2) << host;
        close();
        EXPECT_TRUE(testing::waitUntil([&] { return !model && !terminal; })) << host;
        EXPECT_TRUE(testing::waitUntil([&] { return testing::paneThreads() == threadsBefore; }))
            << host << ": " << testing::paneThreads() << " threads";
        EXPECT_TRUE(testing::waitUntil([&] { return attachedClients() == 0; }, 10'000)) << host;
    };

    TerminalPaneView* const popped = openInMainWindow(main);
    ASSERT_TRUE(popped);
    expectLetGo(
        *popped, [&] { detail(main).goBack(); }, "main window, back");
    TerminalPaneView* const covered = openInMainWindow(main);
    ASSERT_TRUE(covered);
    const auto cover = [&] {
        Q_EMIT main->eventBus().openSidebar(
            WindowRequestInfo::selection(SidebarSelection::settings()));
    };
    expectLetGo(*covered, cover, "main window, covered");

    // The active workspace holds the one session: its canvas shows it in a pane of its own.
    const QUuid workspace = *app->model().workspaceList().activeWorkspaceId().get();
    Q_EMIT main->eventBus().openSidebar(
        WindowRequestInfo::selection(SidebarSelection::workspace(workspace)));
    TerminalPaneView* canvasPane = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (canvasPane = detail(main).topView()->findChild<TerminalPaneView*>()); },
        5000));
    expectLetGo(*canvasPane, cover, "workspace canvas");

    const QPointer<SessionWindow> window =
        app->openSessionWindow({box.id, "pop", std::nullopt, std::nullopt});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    expectLetGo(
        window->content().pane(), [&] { window->close(); }, "session window");

    // Tucked, the pane stays attached; closed so, it lets go all the same.
    const QPointer<SessionWindow> tucked =
        app->openSessionWindow({box.id, "pop", std::nullopt, std::nullopt});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tucked));
    TerminalPaneView& pane = tucked->content().pane();
    ASSERT_TRUE(live(pane));
    tucked->content().collapseButton().click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.hideWhileWorkingCollapsed().get(); }, 2000));
    expectLetGo(
        pane, [&] { tucked->close(); }, "tucked window");
}

// In the main window, Back on a start-up error goes back to the session list.
TEST_F(SessionWindowPaneGuiTest, BackOnAStartupErrorReturnsToTheList) {
    confirms = false;
    MainWindow* const main = openMainWindow();
    TerminalPaneView* const pane = openInMainWindow(main);
    ASSERT_TRUE(pane);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->startupErrorBanner().isVisible(); }, 20'000));
    auto* const back = pane->findChild<QPushButton*>(QStringLiteral("startupErrorBack"));
    ASSERT_TRUE(back);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_TRUE(detail(main).detailPath().isEmpty());
    // The list's row is on screen again.
    EXPECT_TRUE(row(main));
}

// In the main window, a session killed on the server takes its pane with it once the connection
// ends: here the user leaves the login shell the session's client returned to.
TEST_F(SessionWindowPaneGuiTest, KillingTheSessionOnTheServerRemovesItsPane) {
    MainWindow* const main = openMainWindow();
    TerminalPaneView* const pane = openInMainWindow(main);
    ASSERT_TRUE(pane);
    ASSERT_TRUE(live(*pane));
    ASSERT_EQ(detail(main).detailPath().size(), 1);
    // Killed before the pane's client has attached, the session would leave no client to end.
    ASSERT_TRUE(testing::waitUntil([&] { return attachedClients() == 1; }, 20'000));
    const QPointer<TerminalPaneView> shown(pane);
    tmux("tmux kill-session -t '=pop'");
    // The attach took the login shell's place, so the channel ends with the session's client and
    // the pane goes without a login shell left to exit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail(main).detailPath().isEmpty(); }, 60'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.isNull(); }, 10'000));
    bool listed = false;
    for (const TmuxSession& session :
         app->model().sessionDirectory().sessionsByServerId().get().value(box.id))
        listed = listed || session.name == "pop";
    EXPECT_FALSE(listed);
}

} // namespace
} // namespace pelicarte
