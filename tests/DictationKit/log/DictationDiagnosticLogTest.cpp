#include "DictationKit/log/DictationDiagnosticLog.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

using dictation::DictationDiagnosticLog;

namespace {

// Each test logs into a folder of its own, with its own settings file.
class DictationDiagnosticLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
        DictationDiagnosticLog::waitForPendingWrites();
        DictationDiagnosticLog::setLogsDirectoryOverride(folder);
        DictationDiagnosticLog::setRetentionHoursOverride(std::nullopt);
    }
    void TearDown() override {
        DictationDiagnosticLog::waitForPendingWrites();
        DictationDiagnosticLog::setClock({});
        DictationDiagnosticLog::setEnabled(true);
        DictationDiagnosticLog::setLogsDirectoryOverride(std::nullopt);
    }

    QByteArray logged(const QString& stamp) const {
        QFile file(folder + "/dictation-" + stamp + ".jsonl");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void touch(const QString& name, const QDateTime& modified) const {
        QDir().mkpath(folder);
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    QTemporaryDir home;
    const QString folder = home.path() + "/logs";
};

const QDateTime march5(QDate(2025, 3, 5), QTime(22, 30, 0, 125), Qt::LocalTime);

} // namespace

TEST_F(DictationDiagnosticLogTest, WritesCompactSortedLinesWithThePrivateModes) {
    DictationDiagnosticLog::setClock([] { return march5; });
    DictationDiagnosticLog::log("meeting_stopped");
    DictationDiagnosticLog::log("cloud_server_msg",
                                {{"type", "transcript"},
                                 {"text", "a/b café"},
                                 {"is_final", true},
                                 {"n", 3},
                                 {"nested", QJsonObject{{"z", 1}, {"a", QJsonArray{1.5}}}}});
    DictationDiagnosticLog::waitForPendingWrites();

    const QByteArray stopped = R"({"event":"meeting_stopped","ts":")" +
                               march5.toUTC().toString(Qt::ISODateWithMs).toUtf8() + "\"}";
    const QList<QByteArray> lines = logged(DictationDiagnosticLog::todayStamp(march5)).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], stopped);
    EXPECT_EQ(lines[0].size(), 59);
    EXPECT_EQ(lines[1], R"({"data":{"is_final":true,"n":3,"nested":{"a":[1.5],"z":1},"text":"a\/b )"
                        "caf\xc3\xa9\",\"type\":\"transcript\"},\"event\":\"cloud_server_msg\","
                        "\"ts\":\"" +
                            march5.toUTC().toString(Qt::ISODateWithMs).toUtf8() + "\"}");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(QFile::permissions(folder) & 0x7777, QFile::ReadOwner | QFile::WriteOwner |
                                                       QFile::ExeOwner | QFile::ReadUser |
                                                       QFile::WriteUser | QFile::ExeUser);
    const QString file =
        folder + "/dictation-" + DictationDiagnosticLog::todayStamp(march5) + ".jsonl";
    EXPECT_EQ(QFile::permissions(file) & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

TEST_F(DictationDiagnosticLogTest, TheStampIsUtcAndExact) {
    const QDateTime utc(QDate(2025, 3, 5), QTime(22, 30, 0, 125), Qt::UTC);
    EXPECT_EQ(DictationDiagnosticLog::encode("meeting_stopped", {}, utc),
              "{\"event\":\"meeting_stopped\",\"ts\":\"2025-03-05T22:30:00.125Z\"}\n");
    EXPECT_EQ(DictationDiagnosticLog::encode("meeting_stopped", {}, utc).size(), 60);
}

TEST_F(DictationDiagnosticLogTest, TurnedOffWritesNothingAndMakesNoFolder) {
    DictationDiagnosticLog::setEnabled(false);
    EXPECT_FALSE(DictationDiagnosticLog::isEnabled());
    DictationDiagnosticLog::log("session_start", {{"a", 1}});
    DictationDiagnosticLog::waitForPendingWrites();
    EXPECT_FALSE(QDir(folder).exists());
    DictationDiagnosticLog::setEnabled(true);
    EXPECT_TRUE(DictationDiagnosticLog::isEnabled());
}

TEST_F(DictationDiagnosticLogTest, TheFileIsChosenWhenTheLineIsWritten) {
    const QDateTime beforeMidnight(QDate(2025, 3, 5), QTime(23, 59, 59, 999), Qt::LocalTime);
    const QDateTime afterMidnight(QDate(2025, 3, 6), QTime(0, 0, 0, 400), Qt::LocalTime);
    auto calls = std::make_shared<std::atomic<int>>(0);
    DictationDiagnosticLog::setClock(
        [=] { return calls->fetch_add(1) == 0 ? beforeMidnight : afterMidnight; });
    DictationDiagnosticLog::log("late");
    DictationDiagnosticLog::waitForPendingWrites();
    EXPECT_TRUE(logged("2025-03-05").isEmpty());
    EXPECT_EQ(logged("2025-03-06"),
              "{\"event\":\"late\",\"ts\":\"" +
                  beforeMidnight.toUTC().toString(Qt::ISODateWithMs).toUtf8() + "\"}\n");
}

TEST_F(DictationDiagnosticLogTest, TheDayStampHasAsciiDigitsInAnyLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(DictationDiagnosticLog::todayStamp(march5), "2025-03-05");
    QLocale::setDefault(saved);
}

TEST_F(DictationDiagnosticLogTest, PrunesOnlyExpiredLogFiles) {
    const QDateTime now = QDateTime::currentDateTime();
    touch("dictation-2025-03-01.jsonl", now.addSecs(-25 * 3600));
    touch("dictation-2025-03-02.jsonl", now.addSecs(-24 * 3600));
    touch("dictation-2025-03-01.log", now.addSecs(-99 * 3600));
    touch("Dictation-2025-03-01.jsonl", now.addSecs(-99 * 3600));
    touch("other.jsonl", now.addSecs(-99 * 3600));
    DictationDiagnosticLog::prune(24, now);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              QStringList({"Dictation-2025-03-01.jsonl", "dictation-2025-03-01.log",
                           "dictation-2025-03-02.jsonl", "other.jsonl"}));

    touch("dictation-old.jsonl", now.addSecs(-73 * 3600));
    touch("dictation-recent.jsonl", now.addSecs(-71 * 3600));
    DictationDiagnosticLog::prune(std::nullopt, now);
    EXPECT_FALSE(QFile::exists(folder + "/dictation-old.jsonl"));
    EXPECT_TRUE(QFile::exists(folder + "/dictation-recent.jsonl"));

    touch("dictation-future.jsonl", now.addSecs(3600));
    DictationDiagnosticLog::setRetentionHoursOverride(0);
    DictationDiagnosticLog::prune(std::nullopt, now);
    EXPECT_EQ(
        QDir(folder).entryList(QDir::Files, QDir::Name),
        QStringList({"Dictation-2025-03-01.jsonl", "dictation-2025-03-01.log", "other.jsonl"}));

    DictationDiagnosticLog::setLogsDirectoryOverride(home.path() + "/missing");
    DictationDiagnosticLog::prune(0, now);
    EXPECT_FALSE(QDir(home.path() + "/missing").exists());
}

TEST_F(DictationDiagnosticLogTest, TheDefaultFolderIsUnderTheStateHome) {
    DictationDiagnosticLog::setLogsDirectoryOverride(std::nullopt);
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", (home.path() + "/state").toUtf8());
    EXPECT_EQ(DictationDiagnosticLog::logsDirectory(), home.path() + "/state/NorvantaDictation");
    DictationDiagnosticLog::revealInFileManager();
    EXPECT_TRUE(QDir(home.path() + "/state/NorvantaDictation").exists());
    qputenv("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(DictationDiagnosticLog::logsDirectory(),
              QDir::homePath() + "/.local/state/NorvantaDictation");
    qputenv("XDG_STATE_HOME", saved);
}
