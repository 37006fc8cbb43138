#include "MainFrameRig.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/remoterequests/RemoteControlRequests.h"
#include "PelicarteKit/screens/mainwindow/DetailRouteView.h"
#include "PelicarteKit/windows/SessionWindows.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using std::chrono::milliseconds;
using testing::FrameWindow;

class DetailContainerGuiTest : public ::testing::Test {
protected:
    SessionNavigationTarget target(const QString& name,
                                   std::optional<QString> socket = std::nullopt) const {
        return {server.id, name, std::move(socket), std::nullopt};
    }
    static QAbstractButton* button(const FrameWindow& window, const char* name) {
        return window.root->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }

    testing::MainFrameRig rig;
    Server server = rig.addServer("Box");
};

// A request on one window's bus moves that window only; the pane it pushes names its session in
// that window's focus.
TEST_F(DetailContainerGuiTest, OpenRequestMovesOnlyItsOwnWindow) {
    FrameWindow& a = rig.open();
    FrameWindow& b = rig.open();
    Q_EMIT a.bus->openSession(target("work-1"));
    EXPECT_EQ(a.path(), QList{SidebarSelection::session(target("work-1"))});
    EXPECT_TRUE(b.path().isEmpty());
    EXPECT_EQ(a.focus->sessionName().get(), "work-1");
    EXPECT_EQ(b.focus->sessionName().get(), std::nullopt);
    EXPECT_EQ(a.detail().topView()->objectName(), "route");
    EXPECT_EQ(b.detail().topView()->objectName(), "sessionList");

    // The same session twice is pushed twice; back pops one.
    Q_EMIT a.bus->openSession(target("work-1"));
    EXPECT_EQ(a.path().size(), 2);
    button(a, "backButton")->click();
    EXPECT_EQ(a.path().size(), 1);
}

// A popped-out session raises its own window and its expand epoch; the path stays. Adopting it
// pushes all the same.
TEST_F(DetailContainerGuiTest, PoppedOutSessionRaisesItsWindow) {
    FrameWindow& a = rig.open();
    rig.model.sessionWindowsAsking().registerPoppedOutWindow(server.id, "work-1",
                                                             QStringLiteral("sock"));
    const SessionNavigationTarget shown{server.id, "work-1", "sock", "Title"};
    Q_EMIT a.bus->openSession(shown);
    EXPECT_TRUE(a.path().isEmpty());
    const SessionWindowKey key{server.id, "work-1", "sock", "Title"};
    const auto request = rig.model.sessionWindows().sessionWindowOpenRequest().get();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->key, key);
    EXPECT_EQ(rig.model.sessionWindows().sessionWindowExpandSignal().get().epoch(key.id()), 1u);

    Q_EMIT a.bus->adoptSession(shown);
    EXPECT_EQ(a.path(), QList{SidebarSelection::session(shown)});
}

TEST_F(DetailContainerGuiTest, SwitchReplacesTheTop) {
    FrameWindow& a = rig.open();
    Q_EMIT a.bus->switchSession(target("one"));
    EXPECT_EQ(a.path(), QList{SidebarSelection::session(target("one"))});
    Q_EMIT a.bus->openSidebar(WindowRequestInfo::selection(SidebarSelection::settings()));
    Q_EMIT a.bus->switchSession(target("two"));
    EXPECT_EQ(a.path(), (QList{SidebarSelection::session(target("one")),
                               SidebarSelection::session(target("two"))}));
    // Not for a session with a window of its own.
    rig.model.sessionWindowsAsking().registerPoppedOutWindow(server.id, "three", std::nullopt);
    Q_EMIT a.bus->switchSession(target("three"));
    EXPECT_EQ(a.path().last(), SidebarSelection::session(target("two")));
}

// The first server's list is the root: asking for it on an empty path pushes nothing. Every
// other selection is pushed, also twice; a selection of another type is no request.
TEST_F(DetailContainerGuiTest, OpenSelectionFollowsTheAppendRule) {
    FrameWindow& a = rig.open();
    const auto post = [&](const SidebarSelection& selection) {
        Q_EMIT a.bus->openSidebar(WindowRequestInfo::selection(selection));
    };
    post(SidebarSelection::server(server.id));
    EXPECT_TRUE(a.path().isEmpty());
    Q_EMIT a.bus->openSidebar({{"selection", "settings"}});
    EXPECT_TRUE(a.path().isEmpty());

    DiagnosticLog::shared().clear();
    button(a, "waitingForYouButton")->click();
    button(a, "waitingForYouButton")->click();
    EXPECT_EQ(a.path(), (QList{SidebarSelection::waitingForYouSummary(),
                               SidebarSelection::waitingForYouSummary()}));
    EXPECT_EQ(testing::logMessages(DiagnosticLog::shared(), "nav"),
              (QStringList{"route waitingForYouSummary", "route waitingForYouSummary"}));
    post(SidebarSelection::server(server.id));
    EXPECT_EQ(a.path().size(), 3);
}

// Only the destination on top has a view: a covered or popped one is gone once events ran, and
// back builds the one below anew, so going back and forth keeps one route's view at a time.
TEST_F(DetailContainerGuiTest, OnlyTheTopDestinationKeepsAView) {
    FrameWindow& a = rig.open();
    const auto post = [&](const SidebarSelection& selection) {
        Q_EMIT a.bus->openSidebar(WindowRequestInfo::selection(selection));
    };
    const auto settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
    QList<QPointer<QWidget>> left;
    for (int round = 0; round < 3; ++round) {
        post(SidebarSelection::waitingForYouSummary());
        left.append(a.detail().topView());
        Q_EMIT a.bus->openSession(target("work-1"));
        left.append(a.detail().topView());
        post(SidebarSelection::settings());
        settle();
        EXPECT_EQ(std::count(left.cbegin(), left.cend(), nullptr), left.size()) << round;
        EXPECT_EQ(a.detail().findChildren<DetailRouteView*>().size(), 1);
        EXPECT_FALSE(a.focus->sessionName().get());
    }
    EXPECT_EQ(a.path().size(), 9);

    const QPointer<QWidget> settings = a.detail().topView();
    a.detail().goBack();
    settle();
    EXPECT_FALSE(settings);
    auto* const shown = qobject_cast<DetailRouteView*>(a.detail().topView());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->selection(), SidebarSelection::session(target("work-1")));
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(a.focus->sessionName().get(), "work-1");
    EXPECT_EQ(a.detail().findChildren<DetailRouteView*>().size(), 1);
}

// When the shown session pops out, the window steps back from it to the one workspace holding it.
TEST_F(DetailContainerGuiTest, PoppingOutTheShownSessionStepsBack) {
    Workspace holding;
    holding.id = QUuid::createUuid();
    WorkspaceItem item;
    item.id = QUuid::createUuid();
    item.serverId = server.id;
    item.tmuxSessionName = "work-1";
    holding.items = {item};
    rig.model.workspaceListService().replaceWorkspaces({holding});
    FrameWindow& a = rig.open();
    Q_EMIT a.bus->openSidebar(WindowRequestInfo::selection(SidebarSelection::settings()));
    Q_EMIT a.bus->openSession(target("work-1"));
    rig.model.sessionWindowsAsking().registerPoppedOutWindow(server.id, "work-1", std::nullopt);
    EXPECT_EQ(a.path(), (QList{SidebarSelection::settings(),
                               SidebarSelection::workspaceOverview(holding.id)}));
}

// Every window sees the intent; the key window claims it at once, the others after 0.35 s find
// it claimed. A window closed while it waits claims nothing and does not crash.
TEST_F(DetailContainerGuiTest, OneRemoteControlIntentOpensOnce) {
    FrameWindow& a = rig.open();
    FrameWindow& b = rig.open();
    FrameWindow& c = rig.open();
    b.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.window->isActiveWindow(); }));
    QSignalSpy openedA(a.bus, &WindowEventBus::openSession);
    QSignalSpy openedB(b.bus, &WindowEventBus::openSession);
    rig.model.remoteControl().requestRemoteControlSelect(server.id, "work-1", std::nullopt,
                                                         "Shown");
    c.window.reset();
    rig.clock.advance(milliseconds(400));
    EXPECT_EQ(openedA.count(), 0);
    EXPECT_EQ(openedB.count(), 1);
    EXPECT_EQ(b.path(),
              QList{SidebarSelection::session({server.id, "work-1", std::nullopt, "Shown"})});

    // A later request is claimed again, by exactly one window.
    rig.model.remoteControl().requestRemoteControlSelect(server.id, "work-2", std::nullopt,
                                                         std::nullopt);
    rig.clock.advance(milliseconds(400));
    EXPECT_EQ(openedA.count() + openedB.count(), 2);
}

} // namespace
} // namespace pelicarte
