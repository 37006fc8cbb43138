#include "MeetingExampleTranscript.h"

#include "DictationKit/log/DictationDiagnosticLog.h"
#include "DictationKit/meeting/MeetingFileError.h"
#include "DictationKit/meeting/MeetingRecorder.h"
#include "support/ScopedTimeZone.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <sys/resource.h>

using namespace dictation;

namespace {

// Each test writes in a folder of its own with its own settings and log folder, on Pacific time.
class MeetingRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        zone.emplace("America/Los_Angeles");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
        DictationDiagnosticLog::waitForPendingWrites();
        DictationDiagnosticLog::setLogsDirectoryOverride(home.filePath("logs"));
        DictationDiagnosticLog::setEnabled(true);
    }
    void TearDown() override {
        DictationDiagnosticLog::waitForPendingWrites();
        DictationDiagnosticLog::setLogsDirectoryOverride(std::nullopt);
        zone.reset();
    }

    // 14:30:00 PST on 5 March 2025 plus the seconds.
    static QDateTime at(int seconds) {
        return QDateTime(QDate(2025, 3, 5), QTime(22, 30, 0), QTimeZone::utc()).addSecs(seconds);
    }
    MeetingRecorder recorder() {
        return MeetingRecorder(settings, [this] { return clock; });
    }
    QByteArray logged() const {
        DictationDiagnosticLog::waitForPendingWrites();
        QByteArray all;
        for (const QFileInfo& file : QDir(home.filePath("logs")).entryInfoList(QDir::Files)) {
            QFile log(file.filePath());
            if (log.open(QIODevice::ReadOnly))
                all += log.readAll();
        }
        return all;
    }
    static QByteArray contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static std::filesystem::perms mode(const QString& path) {
        return std::filesystem::status(path.toStdString()).permissions() &
               std::filesystem::perms::all;
    }
    static quint32 word(const QByteArray& bytes, int offset) {
        return qFromLittleEndian<quint32>(bytes.constData() + offset);
    }
    // A never-finalized audio backup of the given size.
    static void writeAudioFile(const QString& path, qint64 size) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(MeetingRecorder::wavHeader(0).first(std::min<qint64>(44, size)));
        ASSERT_TRUE(file.resize(size));
    }

    std::optional<pelicarte::testing::ScopedTimeZone> zone;
    QTemporaryDir home;
    QSettings settings{home.filePath("defaults.ini"), QSettings::IniFormat};
    QDateTime clock = at(0);
    const QString transcript = home.filePath("notes/2025/meeting.md");
    const QString audio = home.filePath("notes/2025/meeting.wav");
};

} // namespace

TEST_F(MeetingRecorderTest, WritesTheTranscriptByteForByteAcrossARestart) {
    {
        MeetingRecorder first(settings, [this] { return clock; });
        first.start(transcript, std::nullopt, false);
        clock = at(5);
        first.appendUtterance("  Let's look at the budget first. \n");
        first.appendUtterance(" \n\t ");
        first.appendTopicMarker("Budget review");
        first.appendTopicMarker("   ");
        clock = at(662);
        EXPECT_TRUE(first.observeCloudHealth(false, false, true));
        EXPECT_FALSE(first.observeCloudHealth(false, false, true));
        EXPECT_EQ(first.state()->lastAppendAt, at(5));
        EXPECT_EQ(MeetingRecorder::loadPersistedState(settings), first.state());
        // Released without finalize, as when the process dies.
    }
    clock = at(1360);
    MeetingRecorder second(settings, [this] { return clock; });
    second.start(transcript, std::nullopt, true);
    EXPECT_EQ(second.state()->startedAt, at(1360));
    EXPECT_EQ(second.state()->audioPath, std::nullopt);
    second.finalize();
    EXPECT_EQ(MeetingRecorder::loadPersistedState(settings), std::nullopt);
    EXPECT_EQ(second.state(), std::nullopt);

    const QByteArray written = contents(transcript);
    EXPECT_EQ(QString::fromUtf8(written), meetingExampleTranscript);
    EXPECT_EQ(written.count('\n'), 16);
    using std::filesystem::perms;
    EXPECT_EQ(mode(transcript), perms::owner_read | perms::owner_write);
    for (const QString& folder : {home.filePath("notes"), home.filePath("notes/2025")})
        EXPECT_EQ(mode(folder), perms::owner_all) << folder.toStdString();
}

TEST_F(MeetingRecorderTest, CloudMarkersFollowTheHealth) {
    MeetingRecorder meeting = recorder();
    EXPECT_FALSE(meeting.observeCloudHealth(false, false, true)) << "no transcript open yet";
    meeting.start(transcript, std::nullopt, false);
    EXPECT_FALSE(meeting.observeCloudHealth(false, true, false));
    EXPECT_FALSE(meeting.observeCloudHealth(true, false, false));
    EXPECT_TRUE(meeting.observeCloudHealth(false, false, true)->contains("unavailable"));
    EXPECT_TRUE(meeting.observeCloudHealth(true, false, false)->contains("resumed"));
    EXPECT_TRUE(meeting.observeCloudHealth(false, false, true));
    EXPECT_FALSE(meeting.observeCloudHealth(false, true, false));
    EXPECT_FALSE(meeting.observeCloudHealth(true, false, false)) << "recovered from reconnecting";
}

TEST_F(MeetingRecorderTest, KeepsOneSecondOfAudioAsAWavFile) {
    MeetingRecorder meeting = recorder();
    meeting.start(transcript, audio, false);
    for (const qsizetype piece : {2, 998, 10'000, 20'000, 998, 2})
        meeting.appendAudio(QByteArray(piece, '\x01'));
    EXPECT_EQ(meeting.audioFramesWritten(), 16'000u);
    meeting.appendAudio(QByteArray(3, '\x01'));
    EXPECT_EQ(meeting.audioFramesWritten(), 16'001u)
        << "an odd piece counts its frames rounded down";
    EXPECT_EQ(meeting.state()->audioPath, audio);
    meeting.finalize();
    meeting.finalize();

    QByteArray bytes = contents(audio);
    ASSERT_EQ(bytes.size(), 32'047);
    EXPECT_EQ(word(bytes, 4), 32'038u);
    EXPECT_EQ(word(bytes, 40), 32'002u);
    EXPECT_EQ(mode(audio),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // One whole second, as a player reads it.
    bytes.truncate(32'044);
    bytes.replace(4, 4, MeetingRecorder::wavHeader(16'000).mid(4, 4));
    bytes.replace(40, 4, MeetingRecorder::wavHeader(16'000).mid(40, 4));
    const QString second = home.filePath("second.wav");
    QFile file(second);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    EXPECT_EQ(word(bytes, 4), 32'036u);
    EXPECT_EQ(word(bytes, 40), 32'000u);
    const auto soxi = [&](const QString& option) {
        QProcess process;
        process.start("soxi", {option, second});
        EXPECT_TRUE(process.waitForFinished(30'000));
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(soxi("-r"), "16000");
    EXPECT_EQ(soxi("-c"), "1");
    EXPECT_EQ(soxi("-d"), "00:00:01.00");
}

TEST_F(MeetingRecorderTest, CountsAnExistingBackupFromItsSize) {
    struct Case {
        qint64 size;
        bool resuming;
        quint32 frames;
    };
    const QList<Case> cases{
        {44, true, 0},
        {45, true, 0},
        {1'000'044, true, 500'000},
        {1'000'044, false, 500'000},
    };
    QDir().mkpath(QFileInfo(audio).path());
    for (const Case& c : cases) {
        writeAudioFile(audio, c.size);
        MeetingRecorder meeting = recorder();
        meeting.start(transcript, audio, c.resuming);
        EXPECT_EQ(meeting.audioFramesWritten(), c.frames) << c.size;
        meeting.appendAudio(QByteArray(2, '\0'));
        meeting.finalize();
        const QByteArray bytes = contents(audio);
        EXPECT_EQ(word(bytes, 40), (c.frames + 1) * 2) << c.size;
        EXPECT_EQ(word(bytes, 4), (c.frames + 1) * 2 + 36) << c.size;
    }
}

TEST_F(MeetingRecorderTest, StopsTheBackupWhereItsSizesWouldWrap) {
    QDir().mkpath(QFileInfo(audio).path());
    // Sparse: a backup five frames short of the limit.
    writeAudioFile(audio, 44 + 2 * qint64(MeetingRecorder::maxAudioFrames - 5));
    MeetingRecorder meeting = recorder();
    meeting.start(transcript, audio, true);
    meeting.appendAudio(QByteArray(20, '\x02'));
    meeting.appendAudio(QByteArray(20, '\x02'));
    EXPECT_EQ(meeting.audioFramesWritten(), MeetingRecorder::maxAudioFrames);
    meeting.finalize();
    EXPECT_EQ(QFileInfo(audio).size(), 44 + 2 * qint64(MeetingRecorder::maxAudioFrames));
    QFile file(audio);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(44);
    EXPECT_EQ(word(header, 4), 0xFFFF'FFFEu);
    EXPECT_EQ(logged().count("meeting_append_failed"), 1);
    EXPECT_TRUE(logged().contains(R"("where":"audio")"));
}

// Files may not grow past 1,000 bytes while it lives: a longer write fails.
class FileSizeLimit {
public:
    FileSizeLimit() {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = 1000;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous_); }

private:
    rlimit previous_{};
};

TEST_F(MeetingRecorderTest, FailedWritesBecomeEvents) {
    const QString closed = home.filePath("closed.md");
    writeAudioFile(closed, 1000);
    MeetingRecorder meeting = recorder();
    meeting.start(transcript, audio, false);
    {
        const FileSizeLimit limit;
        meeting.appendAudio(QByteArray(2000, '\0'));
        MeetingRecorder::appendTopicMarker("Budget", closed);
        DictationDiagnosticLog::waitForPendingWrites();
    }
    EXPECT_EQ(meeting.audioFramesWritten(), 0u);
    meeting.finalize();
    const QByteArray events = logged();
    EXPECT_TRUE(events.contains(R"("data":{"error":)")) << events.toStdString();
    EXPECT_TRUE(events.contains(R"("where":"audio")"));
    EXPECT_TRUE(events.contains(R"("where":"topic_closed")"));
}

TEST_F(MeetingRecorderTest, LateTopicsGoToTheClosedTranscriptWhileItExists) {
    MeetingRecorder meeting = recorder();
    meeting.start(transcript, std::nullopt, false);
    meeting.finalize();
    MeetingRecorder::appendTopicMarker("Hiring", transcript);
    EXPECT_TRUE(
        contents(transcript).endsWith("_\xF0\x9F\x93\x8C Auto-detected topic: Hiring_\n\n"));
    QFile::remove(transcript);
    MeetingRecorder::appendTopicMarker("Hiring", transcript);
    EXPECT_FALSE(QFileInfo::exists(transcript));
    EXPECT_FALSE(logged().contains("meeting_append_failed"));
}

TEST_F(MeetingRecorderTest, AHalfStartedMeetingTakesTopicsButNoUtterances) {
    MeetingRecorder meeting = recorder();
    EXPECT_THROW(meeting.start(transcript, QStringLiteral("/dev/full/audio.wav"), false),
                 MeetingFileError);
    EXPECT_EQ(meeting.state(), std::nullopt);
    EXPECT_EQ(MeetingRecorder::loadPersistedState(settings), std::nullopt);
    meeting.appendUtterance("lost");
    meeting.appendTopicMarker("Kept");
    const QByteArray written = contents(transcript);
    EXPECT_FALSE(written.contains("lost"));
    EXPECT_TRUE(written.contains("Kept"));
}
