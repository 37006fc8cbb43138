#include "PelicarteCore/diagnostics/DiagnosticLog.h"

#include "support/FollowedClock.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::FollowedClock;

namespace {

const QTimeZone berlin("Europe/Berlin");

QStringList fileLines(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(DiagnosticLog, LineFormat) {
    const DiagnosticEntry entry{QUuid::createUuid(),
                                QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7, 123), QTimeZone::utc()),
                                DiagnosticEntry::Level::warning, "connection", "message"};
    EXPECT_EQ(DiagnosticLog::formattedLine(entry),
              "2025-03-04T05:06:07.123Z WARNING [connection] message");
}

// Lines write the time digit by digit; the date formatter is the reference, also for the years it
// is left to and for times given in another zone.
TEST(DiagnosticLog, LineTimesReadAsTheDateFormatterWritesThem) {
    const QDateTime times[] = {
        QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()),
        QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), QTimeZone::utc()),
        QDateTime(QDate(2025, 3, 30), QTime(2, 30, 0, 7), berlin),
        QDateTime(QDate(2025, 1, 1), QTime(0, 30), QTimeZone(3600 * 5)),
        QDateTime(QDate(1000, 1, 1), QTime(0, 0, 0, 1), QTimeZone::utc()),
        QDateTime(QDate(999, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc()),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc()),
        QDateTime(QDate(10000, 1, 1), QTime(12, 0), QTimeZone::utc()),
        QDateTime(QDate(-44, 3, 15), QTime(12, 0), QTimeZone::utc()),
        QDateTime(),
    };
    for (const QDateTime& time : times) {
        const DiagnosticEntry entry{QUuid::createUuid(), time, DiagnosticEntry::Level::error, "cat",
                                    "text"};
        EXPECT_EQ(DiagnosticLog::formattedLine(entry),
                  time.toUTC().toString("yyyy-MM-ddTHH:mm:ss.zzz") + "Z ERROR [cat] text")
            << time.toString(Qt::ISODateWithMs).toStdString();
    }
}

TEST(DiagnosticLog, RingKeepsCapacityWhileFileKeepsEverything) {
    QTemporaryDir dir;
    DiagnosticLog log(500, dir.path(), 14);
    for (int i = 0; i < 501; ++i)
        log.info("test", QString::number(i));
    const auto entries = log.snapshot();
    ASSERT_EQ(entries.size(), 500);
    EXPECT_EQ(entries.first().message, "1");
    ASSERT_TRUE(log.currentLogFileURL());
    EXPECT_EQ(fileLines(*log.currentLogFileURL()).size(), 501);
}

TEST(DiagnosticLog, CapacityAndRetentionBelowOneCountAsOne) {
    DiagnosticLog log(0, std::nullopt, 0);
    log.info("a", "1");
    log.info("a", "2");
    ASSERT_EQ(log.snapshot().size(), 1);
    EXPECT_EQ(log.snapshot().first().message, "2");
    EXPECT_FALSE(log.currentLogFileURL());
}

TEST(DiagnosticLog, NewLocalDayRollsOverToANewFile) {
    QTemporaryDir dir;
    QDateTime now = QDateTime(QDate(2025, 3, 4), QTime(23, 59, 59, 900), berlin).toUTC();
    DiagnosticLog log(500, dir.path(), 14, std::make_shared<FollowedClock>(now), berlin);
    log.info("a", "before midnight");
    now = QDateTime(QDate(2025, 3, 5), QTime(0, 0, 0, 100), berlin).toUTC();
    log.info("a", "after midnight");
    EXPECT_EQ(fileLines(dir.filePath("pelicarte-2025-03-04.log")).size(), 1);
    EXPECT_EQ(fileLines(dir.filePath("pelicarte-2025-03-05.log")).size(), 1);
    EXPECT_EQ(*log.currentLogFileURL(), dir.filePath("pelicarte-2025-03-05.log"));
}

// The lines name hosts and users: the day file is the owner's alone, also one made earlier by
// someone else's rules.
TEST(DiagnosticLog, DayFilesAreTheOwnersAlone) {
    QTemporaryDir dir;
    const QDateTime now(QDate(2025, 3, 4), QTime(12, 0), berlin);
    QFile older(dir.filePath("pelicarte-2025-03-04.log"));
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.close();
    ASSERT_TRUE(older.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ReadGroup | QFileDevice::ReadOther));
    for (const QDate day : {QDate(2025, 3, 4), QDate(2025, 3, 5)}) {
        const QDateTime at = QDateTime(day, QTime(12, 0), berlin).toUTC();
        DiagnosticLog log(500, dir.path(), 14, std::make_shared<FollowedClock>(at), berlin);
        log.info("a", "line");
        ASSERT_TRUE(log.currentLogFileURL());
        EXPECT_EQ(QFile::permissions(*log.currentLogFileURL()) & 0x0FFF, 0x0600)
            << day.toString().toStdString();
    }
}

TEST(DiagnosticLog, FileNameUsesTheLocalDay) {
    // 23:30 UTC on 3 March is already 4 March in Berlin.
    const QDateTime instant(QDate(2025, 3, 3), QTime(23, 30), QTimeZone::utc());
    EXPECT_EQ(DiagnosticLog::logFileName(instant, berlin), "pelicarte-2025-03-04.log");
}

TEST(DiagnosticLog, PruningSelectsOnlyOldDailyFiles) {
    const QStringList names{"pelicarte-2025-03-01.log",
                            "pelicarte-2025-03-06.log",
                            "pelicarte-2025-03-07.log",
                            "pelicarte-bad.log",
                            "other.log",
                            "pelicarte-2025-03-19.log"};
    const QDateTime now(QDate(2025, 3, 20), QTime(10, 0), berlin);
    EXPECT_EQ(DiagnosticLog::filesToPrune(names, 14, now, berlin),
              (QStringList{"pelicarte-2025-03-01.log", "pelicarte-2025-03-06.log"}));
}

TEST(DiagnosticLog, SetupPrunesOldFilesAndLeavesOthers) {
    QTemporaryDir dir;
    for (const char* name : {"pelicarte-2020-01-01.log", "notes.txt"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    DiagnosticLog log(10, dir.path(), 14);
    EXPECT_FALSE(QFile::exists(dir.filePath("pelicarte-2020-01-01.log")));
    EXPECT_TRUE(QFile::exists(dir.filePath("notes.txt")));
}

TEST(DiagnosticLog, MultiLineMessagesAndFormattedText) {
    QTemporaryDir dir;
    DiagnosticLog log(10, dir.path(), 14);
    EXPECT_EQ(log.formattedText(), "");
    log.info("a", "first\nsecond");
    log.error("b", "third");
    const QStringList lines = fileLines(*log.currentLogFileURL());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], "second");
    log.warning("", "");
    const QStringList text = log.formattedText().split('\n');
    ASSERT_EQ(text.size(), 4);
    const QList<DiagnosticEntry> entries = log.snapshot();
    EXPECT_EQ(text[0] + '\n' + text[1], DiagnosticLog::formattedLine(entries[0]));
    EXPECT_EQ(text[2], DiagnosticLog::formattedLine(entries[1]));
    EXPECT_TRUE(text[2].endsWith("ERROR [b] third"));
    EXPECT_TRUE(text[3].endsWith("Z WARNING [] "));
    log.clear();
    EXPECT_TRUE(log.snapshot().isEmpty());
}

TEST(DiagnosticLog, UnwritableFolderStillKeepsTheRing) {
    QTemporaryDir dir;
    const QString blocker = dir.filePath("file");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    DiagnosticLog log(10, blocker, 14);
    log.warning("a", "kept");
    EXPECT_EQ(log.snapshot().size(), 1);
    EXPECT_FALSE(log.currentLogFileURL());
}
