/*
 * Drives the sidebar's select bar through real button clicks in a shown window and checks which
 * session windows get asked for. Ticks go straight into the view's SessionSelectionModel, while
 * the bar's buttons show the count and start the opening. Requested windows are only recorded in a
 * list, through the environment's openWindow callback. A counter kept per session, the expand
 * epoch, shows how often a window was asked to expand.
 */
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/screens/groups/SessionSelectionModel.h"
#include "PelicarteKit/screens/mainwindow/RootView.h"
#include "PelicarteKit/screens/sidebar/SidebarSelectBar.h"
#include "PelicarteKit/screens/sidebar/SidebarView.h"
#include "PelicarteKit/sessionrows/SessionLabels.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/windows/SessionWindows.h"

#include "PelicarteCore/model/WorkspaceItem.h"

#include "support/OnboardingScreenshots.h"

#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

class SidebarSelectBarGuiTest : public ::testing::Test {
protected:
    // The server is saved before the view is built, and the window has to be exposed before a test
    // body runs, because isVisible() is false for the buttons while their window is hidden.
    SidebarSelectBarGuiTest() : model(fixture.make()) {
        server = testing::namedServer("bar-host");
        testing::saveServers(model.savedServersService(), {server});
        SidebarView::Environment environment;
        environment.openWindow = [this](const SessionWindowKey& key) { opened.append(key); };
        sidebar = new SidebarView(RootView::sidebarServices(model), bus, focus,
                                  std::move(environment), &window);
        auto* const layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(sidebar);
        window.resize(300, 480);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Leaves the optional parts empty, so two calls with the same name stand for the same session.
    SessionRef ref(const QString& name) const {
        return {server.id, name, std::nullopt, std::nullopt, std::nullopt};
    }
    SidebarSelectBar& bar() const { return *sidebar->selectBarSection(); }
    SessionSelectionModel& selection() const { return sidebar->selection(); }
    // Reads the signal afresh on each call, so the number reflects the latest expand request.
    quint64 epoch(const SessionRef& session) const {
        return model.sessionWindows().sessionWindowExpandSignal().get().epoch(session.id());
    }

    testing::AppModelFixture fixture;
    // Bound to what fixture.make() returns, so fixture has to stay declared above it.
    AppModel& model;
    Server server;
    WindowEventBus bus;
    WindowFocus focus;
    // Owns the sidebar as its child. Being declared after the bus, the focus and the fixture, it
    // is destroyed first, so the view goes while they still exist.
    QWidget window;
    SidebarView* sidebar = nullptr;
    QList<SessionWindowKey> opened;
};

TEST_F(SidebarSelectBarGuiTest, TicksCountOncePerSessionAndCancelDropsThem) {
    ASSERT_TRUE(bar().selectButton()->isVisible());
    EXPECT_EQ(bar().selectButton()->text(), "Select to open");
    EXPECT_FALSE(bar().openButton()->isVisible());

    QTest::mouseClick(bar().selectButton(), Qt::LeftButton);
    ASSERT_TRUE(selection().selectMode().get());
    EXPECT_TRUE(bar().openButton()->isVisible());
    EXPECT_FALSE(bar().selectButton()->isVisible());
    EXPECT_EQ(bar().openButton()->text(), "Open selected (0)");
    EXPECT_FALSE(bar().openButton()->isEnabled());
    testing::keepScreenshot(window.grab().toImage(), "sidebar-select-bar-on");

    // The same session ticked from two groups is one tick.
    const SessionRef work = ref("work");
    selection().toggle(work, {work}, "group.waiting", false);
    // The group name and the list of neighbours differ from the first call, yet the session stays
    // ticked: a plain flip would give 0 here, and a count per group would give 2.
    selection().toggle(work, {work, ref("other")}, "workspace.A", false);
    EXPECT_EQ(bar().openButton()->text(), "Open selected (1)");
    EXPECT_TRUE(bar().openButton()->isEnabled());

    QTest::mouseClick(bar().cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(selection().selectMode().get());
    EXPECT_TRUE(bar().selectButton()->isVisible());
    EXPECT_TRUE(opened.isEmpty());
    // Entering select mode a second time shows that Cancel cleared the ticks and did not merely
    // hide them.
    QTest::mouseClick(bar().selectButton(), Qt::LeftButton);
    EXPECT_EQ(bar().openButton()->text(), "Open selected (0)");
    EXPECT_TRUE(selection().selected().get().isEmpty());
}

TEST_F(SidebarSelectBarGuiTest, OpensOneTitledWhenNeededWindowPerTickThenLeavesSelectMode) {
    TmuxSession titled;
    titled.name = "titled";
    titled.title = QStringLiteral("Fixing the login page");
    TmuxSession plain;
    plain.name = "plain";
    pelicarte::testing::listSessions(model.sessionDirectoryService(), {{server.id, {titled, plain}}});

    selection().enterSelectMode();
    // With nothing ticked this opens no window and stays in select mode; the same mode ends below
    // once there were sessions to open.
    sidebar->openSelectedSessions();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(selection().selectMode().get());

    const SessionRef titledRef = ref("titled");
    const SessionRef plainRef = ref("plain");
    const QList<SessionRef> group{titledRef, plainRef};
    selection().toggle(titledRef, group, "group.waiting", false);
    selection().toggle(plainRef, group, "group.waiting", false);
    // One of the two has its window already: it is asked to expand again.
    model.sessionWindowsAsking().requestExpandSessionWindow(
        {plainRef.serverId, plainRef.sessionName, plainRef.socketName, std::nullopt});
    QTest::mouseClick(bar().openButton(), Qt::LeftButton);

    ASSERT_EQ(opened.size(), 2);
    QHash<QString, std::optional<QString>> titles;
    for (const SessionWindowKey& key : opened)
        titles.insert(key.sessionName, key.title);
    const QString label = model.sessionLabels().displayLabel(
        WorkspaceItem{QUuid::createUuid(), server.id, "titled", std::nullopt, std::nullopt,
                      std::nullopt, std::nullopt, std::nullopt});
    // If the label were just the session name, the next check could not tell a titled window from
    // an untitled one.
    ASSERT_NE(label, "titled");
    EXPECT_EQ(titles.value("titled"), std::optional(label));
    EXPECT_EQ(titles.value("plain"), std::nullopt);
    // Opening raises the epoch of each ticked session by one: "titled" goes from 0 to 1, "plain"
    // from the 1 of the earlier request to 2.
    EXPECT_EQ(epoch(titledRef), 1u);
    EXPECT_EQ(epoch(plainRef), 2u);
    EXPECT_FALSE(selection().selectMode().get());
    EXPECT_TRUE(selection().selected().get().isEmpty());
}

} // namespace
} // namespace pelicarte
