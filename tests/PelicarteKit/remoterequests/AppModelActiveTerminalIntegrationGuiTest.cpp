#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/ui/PaneContributions.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/viewing/SessionViewing.h"

#include "support/SuiteWindowManager.h"
#include "support/WaitUntil.h"
#include "support/model/WindowedModelOverSshd.h"

#include <QMainWindow>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace pelicarte {
namespace {

// Real panes in a window over a model that reaches the loopback sshd and tmux: the last pane that
// appeared takes the remote-control channel's typing, and its session moves to the front of the
// recently used sessions.
class AppModelActiveTerminalIntegration : public testing::WindowedModelOverSshd {
protected:
    void SetUp() override {
        ModelOverSshd::SetUp();
        // The owner confirms the saved login.
        fixture.ownerAuthorization = [](QString) -> QCoro::Task<bool> { co_return true; };
        model = &makeModel();
        window.setCentralWidget(new QWidget);
        window.centralWidget()->setLayout(new QVBoxLayout);
        window.resize(720, 600);
    }
    void TearDown() override {
        window.close();
        delete window.takeCentralWidget();
        endBackgroundWork();
        ModelOverSshd::TearDown();
    }

    static QString target(const QString& name) { return quoted("=" + name + ":"); }
    static bool paneShows(const QString& name, const QString& text) {
        return testing::waitUntil(
            [&] { return tmux("tmux capture-pane -p -t " + target(name)).contains(text); }, 20000);
    }

    // A pane for the session, shown in the window (so it appears) and attached to tmux.
    TerminalPaneView& showPane(const QString& name) {
        TerminalPaneView::Seams seams;
        seams.log = &fixture.log;
        seams.sessionModel.log = &fixture.log;
        auto* const pane = new TerminalPaneView({box.id, name, std::nullopt, std::nullopt},
                                                terminalPaneServicesOf(*model), contributions, bus,
                                                focus, std::move(seams));
        window.centralWidget()->layout()->addWidget(pane);
        if (!window.isVisible()) {
            EXPECT_TRUE(testing::SuiteWindowManager::showExposed(window));
        }
        pane->show();
        EXPECT_TRUE(testing::waitUntil([&] { return attachedClients(name) == 1; }, 30000))
            << name.toStdString() << " never attached: "
            << pane->sessionModel().startupError().get().value_or(QString()).toStdString();
        // The client attaches before the pane holds its channel.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return pane->sessionModel().channel() != nullptr; }, 30000));
        return *pane;
    }

    std::optional<SessionStateKey> active() const {
        return model->sessionViewingService().activeTerminal();
    }
    std::optional<QString> activeName() const {
        return active() ? std::optional(active()->sessionName) : std::nullopt;
    }
    void typeRemotely(const QByteArray& bytes) const {
        ASSERT_TRUE(model->sessionViewingService().typeIntoActiveTerminal(bytes));
    }
    std::optional<QString> frontRecent() const {
        const auto& recents = model->favorites().recentlyUsedSessions().get();
        return recents.isEmpty() ? std::nullopt : std::optional(recents.first().tmuxSessionName);
    }

    AppModel* model = nullptr;
    // Nothing of other features in the pane.
    const PaneContributions contributions;
    WindowEventBus bus;
    WindowFocus focus;
    QMainWindow window;
};

TEST_F(AppModelActiveTerminalIntegration, RemoteTypingReachesTmuxUnchangedAndCountsAsUse) {
    newSession("work");
    showPane("work");
    EXPECT_EQ(active(), (SessionStateKey{box.id, "work", std::nullopt}));

    // Quotes, a dollar and a non-ASCII letter reach the shell as they were sent.
    typeRemotely(QByteArray("echo 'r\xc3\xa9mote $HOME' done-$((6*7))\r"));
    EXPECT_TRUE(paneShows("work", QString::fromUtf8("r\xc3\xa9mote $HOME done-42")));
    EXPECT_EQ(frontRecent(), "work");
}

TEST_F(AppModelActiveTerminalIntegration, FirstPaneLeavingKeepsTheSecondActive) {
    newSession("one");
    newSession("two");
    TerminalPaneView& first = showPane("one");
    showPane("two");
    ASSERT_EQ(activeName(), "two");

    first.hide();
    EXPECT_TRUE(testing::waitUntil([] { return attachedClients("one") == 0; }, 20000));
    EXPECT_EQ(activeName(), "two");
    typeRemotely("echo to-$((1+1))\r");
    EXPECT_TRUE(paneShows("two", "to-2"));
    EXPECT_FALSE(tmux("tmux capture-pane -p -t " + target("one")).contains("to-2"));
    EXPECT_EQ(frontRecent(), "two");
}

TEST_F(AppModelActiveTerminalIntegration, LastPaneLeavingClearsTheActiveTerminal) {
    newSession("solo");
    TerminalPaneView& pane = showPane("solo");
    ASSERT_EQ(activeName(), "solo");

    pane.hide();
    EXPECT_EQ(active(), std::nullopt);
    EXPECT_FALSE(model->sessionViewingService().typeIntoActiveTerminal("ls\r"));
}

} // namespace
} // namespace pelicarte
