/*
 * Checks the history of session counts that is kept as one JSON array: loading, setting aside what
 * cannot be decoded, deriving what started and completed, and limiting the number of entries. Each
 * test writes a history file or records snapshots in a temporary folder, then compares the list
 * held in memory. Several build a second tracker on the same path, which loads the file afresh and
 * so proves what was saved. Most pass times counted from one fixed second, so that gaps and file
 * text are exact.
 */
#include "PelicarteCore/services/PerformanceTracker.h"

#include "PelicarteCore/json/JsonCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

// An explicit null for "started" and an absent "completed" must both load as no value.
const QByteArray first =
    R"({"broken":0,"detached":1,"inProgress":2,"starred":0,"timestamp":"2026-12-01T10:00:00Z",)"
    R"("totalSessions":3,"waitingForYou":1,"started":null})";
// Holds both optional counts, and an unknown key that must not make the entry undecodable.
const QByteArray second =
    R"({"broken":1,"completed":2,"detached":0,"inProgress":1,"starred":2,"started":1,)"
    R"("timestamp":"2026-12-01T10:01:00Z","totalSessions":4,"waitingForYou":2,"extra":true})";

class PerformanceTrackerTest : public ::testing::Test {
protected:
    QString path() const { return m_folder.filePath(QStringLiteral("performance-snapshots.json")); }
    void write(const QByteArray& bytes) const {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Lists the files beside the history, which is how the tests find one that was moved aside.
    QStringList others() const {
        QStringList names = QDir(m_folder.path()).entryList(QDir::Files);
        names.removeAll(QStringLiteral("performance-snapshots.json"));
        return names;
    }

private:
    QTemporaryDir m_folder;
};

} // namespace

TEST_F(PerformanceTrackerTest, LoadsTheHistoryWithItsLastTimeAndOptionalCounts) {
    write("[" + first + "," + second + "]");
    const PerformanceTracker tracker(path());
    const QList<PerformanceSnapshot> snapshots = tracker.allSnapshots();
    ASSERT_EQ(snapshots.size(), 2);
    EXPECT_EQ(snapshots[0].started, std::nullopt);
    EXPECT_EQ(snapshots[0].completed, std::nullopt);
    // The initializer goes by field order, not by the sorted keys of the JSON: waiting 2, in
    // progress 1, broken 1, detached 0, starred 2, total 4, started 1, completed 2.
    EXPECT_EQ(snapshots[1],
              (PerformanceSnapshot{QDateTime::fromString("2026-12-01T10:01:00Z", Qt::ISODate), 2, 1,
                                   1, 0, 2, 4, 1, 2}));
    EXPECT_EQ(tracker.lastSnapshotTimestamp(), snapshots[1].timestamp);
}

TEST_F(PerformanceTrackerTest, AMissingFileOrAnEmptyArrayGivesAnEmptyHistory) {
    // The first round has no file at all, the second an empty array. Neither counts as damage, so
    // nothing is moved aside.
    for (const bool present : {false, true}) {
        if (present)
            write("[]");
        const PerformanceTracker tracker(path());
        EXPECT_TRUE(tracker.allSnapshots().isEmpty());
        EXPECT_EQ(tracker.lastSnapshotTimestamp(), std::nullopt);
        EXPECT_TRUE(others().isEmpty());
    }
}

TEST_F(PerformanceTrackerTest, AnUndecodableFileIsMovedAsideAndTheHistoryStartsEmpty) {
    // Each variant spoils one thing: a required count is missing, a count is text, or a count is
    // not whole. One bad entry condemns the whole file, so the valid entry before withoutTotal is
    // not kept either.
    QByteArray withoutTotal = second;
    withoutTotal.replace(R"("totalSessions":4,)", "");
    QByteArray textCount = second;
    textCount.replace(R"("broken":1)", R"("broken":"1")");
    QByteArray fraction = second;
    fraction.replace(R"("broken":1)", R"("broken":1.5)");
    for (const QByteArray& bytes : {QByteArray("not json"), "[" + first + "," + withoutTotal + "]",
                                    "[" + textCount + "]", "[" + fraction + "]"}) {
        write(bytes);
        const PerformanceTracker tracker(path());
        EXPECT_TRUE(tracker.allSnapshots().isEmpty()) << bytes.constData();
        EXPECT_EQ(tracker.lastSnapshotTimestamp(), std::nullopt);
        // Loading alone moves the file; no record is needed for it.
        EXPECT_FALSE(QFile::exists(path()));
        const QStringList aside = others();
        ASSERT_EQ(aside.size(), 1);
        // The name carries a UTC time to the second, with dashes where the time would have colons.
        EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^performance-snapshots\.corrupt-)"
                                                      R"(\d{4}-\d\d-\d\dT\d\d-\d\d-\d\dZ\.json$)"))
                        .match(aside[0])
                        .hasMatch())
            << aside[0].toStdString();
        // Cleared so that the next round again finds exactly one file aside.
        QFile::remove(QDir(QFileInfo(path()).dir()).filePath(aside[0]));
    }
}

TEST_F(PerformanceTrackerTest, RecordsWhatStartedAndEndedSinceARecentSnapshot) {
    const QUuid server = QUuid::createUuid();
    const SessionIdentity a{server, QStringLiteral("a"), std::nullopt};
    const SessionIdentity b{server, QStringLiteral("b"), std::nullopt};
    const SessionIdentity c{server, QStringLiteral("c"), std::nullopt};
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    PerformanceTracker tracker(path());
    // The total is not passed in: it comes from the sessions given, here 2 for a and b. The set
    // after them names the servers that were listed.
    tracker.recordSnapshot(1, 2, 3, 4, 5, {a, b}, {server}, start);
    // Compared with {a, b}, c is new and a is gone, which gives one started and one completed.
    tracker.recordSnapshot(0, 0, 0, 0, 0, {b, c}, {server}, start.addSecs(60));
    tracker.recordSnapshot(0, 0, 0, 0, 0, {c}, {server}, start.addSecs(150));
    // The gap is 241 - 150 = 91 s, one more than still allows a comparison, so both counts stay
    // unset rather than 0.
    tracker.recordSnapshot(0, 0, 0, 0, 0, {c}, {server}, start.addSecs(241));

    const QList<PerformanceSnapshot> kept = tracker.allSnapshots();
    ASSERT_EQ(kept.size(), 4);
    // The first snapshot has nothing to be compared with, so it has neither count.
    EXPECT_EQ(kept[0], (PerformanceSnapshot{start, 1, 2, 3, 4, 5, 2, std::nullopt, std::nullopt}));
    EXPECT_EQ(kept[1].totalSessions, 2);
    EXPECT_EQ(kept[1].started, 1);
    EXPECT_EQ(kept[1].completed, 1);
    EXPECT_EQ(kept[2].completed, 1) << "90 s after the previous one still counts";
    EXPECT_EQ(kept[3].started, std::nullopt) << "91 s after it does not";
    EXPECT_EQ(kept[3].completed, std::nullopt);
    EXPECT_EQ(PerformanceTracker(path()).allSnapshots(), kept) << "saved as it goes";

    // A clock set back still compares; one session given twice counts once.
    tracker.recordSnapshot(0, 0, 0, 0, 0, {a, a, c}, {server}, start.addSecs(200));
    // The previous snapshot was at 241 s and held only c. This one is at 200 s, a gap of -41 s,
    // and a is new: started 1, completed 0, and a total of 2 although three were passed.
    EXPECT_EQ(tracker.allSnapshots().last().started, 1);
    EXPECT_EQ(tracker.allSnapshots().last().completed, 0);
    EXPECT_EQ(tracker.allSnapshots().last().totalSessions, 2);
}

TEST_F(PerformanceTrackerTest, RunningSessionsCountAsStartedNeitherAfterARelaunchNorOnAListing) {
    const QUuid one = QUuid::createUuid();
    const QUuid two = QUuid::createUuid();
    const SessionIdentity a{one, QStringLiteral("a"), std::nullopt};
    const SessionIdentity b{two, QStringLiteral("b"), std::nullopt};
    const SessionIdentity fresh{one, QStringLiteral("fresh"), std::nullopt};
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    // This tracker is gone at the end of the statement; only its saved file passes to the next
    // one.
    PerformanceTracker(path()).recordSnapshot(0, 0, 0, 0, 0, {a, b}, {one, two}, start);

    PerformanceTracker relaunched(path());
    relaunched.recordSnapshot(0, 0, 0, 0, 0, {}, {}, start.addSecs(30));
    // The saved snapshot is just 30 s old, yet there is no comparison: the file holds counts, not
    // the sessions behind them.
    EXPECT_EQ(relaunched.allSnapshots().last().started, std::nullopt) << "nothing of this run";
    // Server one is listed first, two a minute later: their running sessions started nothing.
    relaunched.recordSnapshot(0, 0, 0, 0, 0, {a}, {one}, start.addSecs(90));
    // Session b runs on server two, which the previous snapshot did not list, so it may have been
    // running before. Server one was listed then without fresh, so only fresh counts as started.
    relaunched.recordSnapshot(0, 0, 0, 0, 0, {a, b, fresh}, {one, two}, start.addSecs(150));
    // Session a is absent because server one is not listed this time, so it does not count as
    // completed.
    relaunched.recordSnapshot(0, 0, 0, 0, 0, {b, fresh}, {two}, start.addSecs(210));
    const QList<PerformanceSnapshot> kept = relaunched.allSnapshots();
    ASSERT_EQ(kept.size(), 5);
    // Only index 3, the snapshot in which fresh appears, has one started; the comparison i == 3
    // becomes 1 or 0. Nothing completes in any of the three.
    for (const int i : {2, 3, 4})
        EXPECT_EQ(std::pair(kept[i].started, kept[i].completed),
                  std::pair(std::optional<qint64>(i == 3), std::optional<qint64>(0)))
            << i;
}

TEST_F(PerformanceTrackerTest, TheFileIsCompactWithSortedKeys) {
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    PerformanceTracker tracker(path());
    tracker.recordSnapshot(1, 2, 3, 4, 5, {}, {}, start);
    tracker.recordSnapshot(1, 2, 3, 4, 5, {}, {}, start.addSecs(60));
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Unset counts are left out of the first entry, not written as null, while the second has real
    // zeros. The exact text also fixes the key order, the absence of spaces and the form of the
    // time.
    EXPECT_EQ(file.readAll(),
              R"([{"broken":3,"detached":4,"inProgress":2,"starred":5,)"
              R"("timestamp":"2027-01-15T08:00:00Z","totalSessions":0,"waitingForYou":1},)"
              R"({"broken":3,"completed":0,"detached":4,"inProgress":2,"starred":5,"started":0,)"
              R"("timestamp":"2027-01-15T08:01:00Z","totalSessions":0,"waitingForYou":1}])");
}

TEST_F(PerformanceTrackerTest, WithinIncludesItsBoundaryAndEverythingLater) {
    const QDateTime asOf = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    PerformanceTracker tracker(path());
    // Each snapshot carries its own offset as its waiting count, so the result shows which were
    // kept. -3601 lies one second outside the window, -3600 on its edge, and 120 after asOf.
    for (const int offset : {-3601, -3600, 0, 120})
        tracker.recordSnapshot(offset, 0, 0, 0, 0, {}, {}, asOf.addSecs(offset));
    QList<qint64> kept;
    for (const PerformanceSnapshot& snapshot : tracker.snapshots(3600, asOf))
        kept.append(snapshot.waitingForYou);
    EXPECT_EQ(kept, (QList<qint64>{-3600, 0, 120}));
}

TEST_F(PerformanceTrackerTest, KeepsOneWeekOfSnapshotsDroppingTheOldest) {
    // A full week on file, then one more.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    // One snapshot a minute makes 7 * 24 * 60 = 10080 a week. The file is written in one go,
    // because recording would save the whole history each time.
    QByteArray week = "[";
    for (int minute = 0; minute < PerformanceTracker::maxRetainedSnapshots; ++minute)
        week += (minute ? "," : "") +
                QJsonDocument(
                    PerformanceSnapshot{start.addSecs(60 * minute), minute, 0, 0, 0, 0, 0, {}, {}}
                        .toJson())
                    .toJson(QJsonDocument::Compact);
    write(week + "]");
    PerformanceTracker tracker(path());
    // This is entry 10081, so minute 0 drops out and minute 1 becomes the first. The count -1
    // marks the new entry.
    tracker.recordSnapshot(-1, 0, 0, 0, 0, {}, {}, start.addSecs(60 * 10080));
    const QList<PerformanceSnapshot> kept = tracker.allSnapshots();
    ASSERT_EQ(kept.size(), 10080);
    EXPECT_EQ(kept.first().waitingForYou, 1);
    EXPECT_EQ(kept.last().waitingForYou, -1);
    EXPECT_EQ(PerformanceTracker(path()).allSnapshots(), kept);
}

TEST_F(PerformanceTrackerTest, AnOversizedFileIsKeptWholeUntilTheNextRecord) {
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    QList<PerformanceSnapshot> history;
    for (int minute = 0; minute < 10085; ++minute)
        history.append({start.addSecs(60 * minute), minute, 0, 0, 0, 0, 0, {}, {}});
    write(json::compactBytes(json::arrayOf(history, &PerformanceSnapshot::toJson)));
    PerformanceTracker tracker(path());
    // Loading does not trim; the limit is applied when a snapshot is recorded.
    EXPECT_EQ(tracker.allSnapshots().size(), 10085);
    tracker.recordSnapshot(0, 0, 0, 0, 0, {}, {}, start.addSecs(60 * 10085));
    ASSERT_EQ(tracker.allSnapshots().size(), 10080);
    // 10085 entries and the new one make 10086. Cutting that to 10080 removes minutes 0 to 5, so
    // minute 6 comes first.
    EXPECT_EQ(tracker.allSnapshots().first().waitingForYou, 6) << "the six oldest go";
}

TEST_F(PerformanceTrackerTest, AfterAnUndecodableFileTheNextRecordWritesANewOne) {
    write("not json");
    PerformanceTracker tracker(path());
    tracker.recordSnapshot(0, 0, 0, 0, 0, {}, {},
                           QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));
    // The history began empty, so this record has no earlier one to be compared with.
    EXPECT_EQ(tracker.allSnapshots().first().started, std::nullopt);
    EXPECT_EQ(PerformanceTracker(path()).allSnapshots(), tracker.allSnapshots());
    EXPECT_EQ(others().size(), 1) << "the unreadable file stays aside";
}

TEST_F(PerformanceTrackerTest, SavingMakesTheFolder) {
    QTemporaryDir folder;
    // Neither a nor b exists yet, so both levels have to be made by the save.
    const QString nested = folder.filePath(QStringLiteral("a/b/history.json"));
    PerformanceTracker(nested).recordSnapshot(0, 0, 0, 0, 0, {}, {},
                                              QDateTime::currentDateTimeUtc());
    EXPECT_EQ(PerformanceTracker(nested).allSnapshots().size(), 1);
}
