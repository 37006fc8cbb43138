/*
 * Drives the fleet banner through a published map of server ids and stale times, and watches it
 * appear, change its time and go. The test alters the map in place and expects the widget to
 * follow before the call returns, since it checks the result without running the event loop.
 */
#include "PelicarteKit/ui/FleetStaleBanner.h"
#include "PelicarteKit/ui/StaleSnapshotBanner.h"

#include "support/AccessibilityAudit.h"

#include <QLocale>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// Takes a local wall-clock time and hands it on in UTC. In a zone two hours ahead, 10:05 becomes
// 08:05 UTC, yet the banner must still read 10:05.
QDateTime todayAt(int hour, int minute) {
    return QDateTime(QDate::currentDate(), QTime(hour, minute)).toUTC();
}

TEST(FleetStaleBanner, ShowsOneBannerWithTheEarliestTimeWhileAnyServerIsStale) {
    QObject owner;
    Published<QHash<QUuid, QDateTime>> staleSince(&owner, {});
    QWidget window;
    window.setWindowTitle("Overview");
    auto* const layout = new QVBoxLayout(&window);
    auto* const fleet = new FleetStaleBanner(staleSince, &window);
    layout->addWidget(fleet);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(fleet->banner(), nullptr);
    EXPECT_FALSE(fleet->isVisible());

    const QUuid late = QUuid::createUuid();
    const QUuid early = QUuid::createUuid();
    // A hash has no useful order, so 10:02 can win over 10:05 only by comparing the times.
    staleSince.set({{late, todayAt(10, 5)}, {early, todayAt(10, 2)}});
    ASSERT_NE(fleet->banner(), nullptr);
    EXPECT_TRUE(fleet->isVisible());
    EXPECT_EQ(fleet->findChildren<StaleSnapshotBanner*>().size(), 1);
    EXPECT_EQ(fleet->banner()->text(), "Showing a snapshot from " +
                                           QLocale().toString(QTime(10, 2), QLocale::ShortFormat) +
                                           " — reconnecting…");
    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();

    staleSince.modify([&](auto& map) { map.remove(early); });
    EXPECT_TRUE(
        fleet->banner()->text().contains(QLocale().toString(QTime(10, 5), QLocale::ShortFormat)));
    staleSince.modify([&](auto& map) { map.remove(late); });
    EXPECT_EQ(fleet->banner(), nullptr);
    EXPECT_FALSE(fleet->isVisible());
}

} // namespace
} // namespace pelicarte
