/*
 * Builds the session switcher's menu over fixture data and checks which rows it offers and what
 * choosing one sends. Two servers are saved before each test; listed and recently used sessions
 * are put in place before the menu is constructed. A choice comes out in one of two ways: the
 * all-sessions action as a signal of the menu itself, a session row as a switchSession event on
 * the window's bus.
 */
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/screens/pane/SessionSwitcherMenu.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "support/OnboardingScreenshots.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>

#include "support/AccessibilityAudit.h"
#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace {

class SessionSwitcherMenuGuiTest : public ::testing::Test {
protected:
    SessionSwitcherMenuGuiTest() {
        fixture.make();
        other.displayName = QStringLiteral("Lab");
        saveServers(fixture.savedServersService(), {own, other});
    }

    // The session the menu is opened from, on the default socket. Server, name and socket identify
    // it together, so "work" on socket "kc" counts as another session.
    SessionSwitcherMenu::PaneSession pane() const {
        return {own.id, QStringLiteral("work"), std::nullopt};
    }
    static TmuxSession live(const QString& name, std::optional<QString> socket = {}) {
        TmuxSession session;
        session.name = name;
        session.socketName = std::move(socket);
        return session;
    }
    // A section header is a separator that has text, so it keeps its text here; only a bare
    // divider becomes "--".
    QStringList labels(const QMenu& menu) const {
        QStringList texts;
        for (const QAction* action : menu.actions())
            texts.append(action->isSeparator() && action->text().isEmpty() ? QStringLiteral("--")
                                                                           : action->text());
        return texts;
    }

    AppModelFixture fixture;
    Server own = namedServer(QStringLiteral("Own"));
    Server other = namedServer(QStringLiteral("Lab"));
    WindowEventBus bus;
};

TEST_F(SessionSwitcherMenuGuiTest, NothingElseLeavesOnlyTheDividerAndAllSessions) {
    QList<QUuid> listed;
    SessionSwitcherMenu menu(pane(), fixture.savedServers(), fixture.sessionDirectory(),
                             fixture.workspaceList(), fixture.sessionLabels(), bus);
    QObject::connect(&menu, &SessionSwitcherMenu::serverSessionsAsked,
                     [&](QUuid server) { listed.append(server); });
    EXPECT_EQ(labels(menu), (QStringList{"--", QStringLiteral("All sessions\u2026")}));
    menu.findChild<QAction*>("allSessions")->trigger();
    EXPECT_EQ(listed, QList<QUuid>{own.id});
}

TEST_F(SessionSwitcherMenuGuiTest, RecentRowsLeaveOutThePaneKeepSixAndNameOtherServers) {
    pelicarte::testing::listSessions(
        fixture.sessionDirectoryService(),
        {{own.id, {live("work"), live("work", "kc"), live("api")}}, {other.id, {live("lab")}}});
    QList<RecentlyUsedSession> recent;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The first entry is the pane's own session. All entries share one timestamp, so the rows are
    // expected in the order of appending.
    recent.append({own.id, "work", std::nullopt, now});
    recent.append({own.id, "work", QStringLiteral("kc"), now});
    recent.append({other.id, "lab", std::nullopt, now});
    // These bring the list to nine. Without the pane's own entry eight remain, and the limit of
    // six keeps kc, lab and old-0 to old-3, which puts old-3 at index 5.
    for (int i = 0; i < 6; ++i)
        recent.append({own.id, QStringLiteral("old-%1").arg(i), std::nullopt, now});
    showRecentlyUsed(fixture, recent);

    SessionSwitcherMenu menu(pane(), fixture.savedServers(), fixture.sessionDirectory(),
                             fixture.workspaceList(), fixture.sessionLabels(), bus);
    const QList<SessionSwitchTarget> rows = menu.recentTargets();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0].socketName, QStringLiteral("kc")); // same name, another socket
    EXPECT_EQ(rows[1].menuLabel, rows[1].navTitle + QStringLiteral(" \u00B7 Lab"));
    EXPECT_EQ(rows[5].menuLabel, "old-3"); // not live: the raw name
    EXPECT_TRUE(rows[0].id.startsWith("recent|"));
    // Joining name and socket gives "work" only for the pane's session; its namesake on the other
    // socket gives "workkc" and may be listed.
    for (const SessionSwitchTarget& row : menu.otherSessionTargets())
        EXPECT_NE(row.sessionName + row.socketName.value_or(""), "work");

    // By keyboard: the first row is under the section header, the second one below it.
    QSignalSpy switched(&bus, &WindowEventBus::switchSession);
    // popup() returns at once, where exec() would block, so the test can go on to send keys.
    menu.popup(QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    pelicarte::testing::keepScreenshot(menu.grab().toImage(), "pane-session-switcher");
    const auto audit = pelicarte::testing::auditAccessibility(menu);
    EXPECT_TRUE(audit.passed()) << audit.report();
    QTest::keyClick(&menu, Qt::Key_Down);
    QTest::keyClick(&menu, Qt::Key_Down);
    QTest::keyClick(&menu, Qt::Key_Return);
    // Stops the test on failure, since first() below needs a recorded signal.
    ASSERT_EQ(switched.count(), 1);
    const auto target = switched.first().first().value<SessionNavigationTarget>();
    // The second row is on the other server, so this also shows that the target takes its server
    // from the row and not from the pane.
    EXPECT_EQ(target.serverId, other.id);
    EXPECT_EQ(target.title, rows[1].navTitle);
}

} // namespace
