/*
 * Checks the small value types behind a meeting recording: the JSON state that survives a restart,
 * the file names derived from the start time, the decision to resume, and the health shown for the
 * cloud backend. The names feed the state's paths, and the resume policy reads the state's last
 * append time. Only the health tracker carries memory from one call to the next, so it is tested
 * with sequences of reports.
 */
#include "DictationKit/meeting/MeetingCloudHealthTracker.h"
#include "DictationKit/meeting/MeetingFilenameGenerator.h"
#include "DictationKit/meeting/MeetingRecordingState.h"
#include "DictationKit/meeting/MeetingResumePolicy.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace dictation;

namespace {

const QTimeZone pacific("America/Los_Angeles");
// Early March is still standard time in the Pacific zone, eight hours behind UTC, so 22:30 UTC
// becomes 14:30 in file names.
const QDateTime meetingStart(QDate(2025, 3, 5), QTime(22, 30, 0), QTimeZone::utc());

} // namespace

TEST(MeetingRecordingState, EncodesPathsAndReferenceSeconds) {
    const QString folder = "/tmp/m/";
    // The generator returns bare names, so the folder is put in front of both here.
    const QString name = MeetingFilenameGenerator::defaultTranscriptFilename(meetingStart, pacific);
    const MeetingRecordingState state{folder + name,
                                      folder + MeetingFilenameGenerator::audioFilename(name),
                                      meetingStart, meetingStart.addMSecs(675'500)};
    const QByteArray bytes = state.encoded();
    // The encoder writes slashes as "\/", and the byte comparison depends on that form.
    EXPECT_TRUE(
        bytes.contains(R"("transcriptPath":"\/tmp\/m\/250305_143000_meeting-dictation.md")"))
        << bytes.toStdString();
    EXPECT_TRUE(bytes.contains(R"("audioPath":"\/tmp\/m\/250305_143000_meeting-audio.wav")"));
    // Times are seconds since 2001-01-01 UTC, not the Unix epoch: 1741213800 - 978307200 =
    // 762906600. The append time adds 675.5 seconds and keeps its half second.
    EXPECT_TRUE(bytes.contains(R"("startedAt":762906600)"));
    EXPECT_TRUE(bytes.contains(R"("lastAppendAt":762907275.5)"));
    // The JSON is compact; this holds as a check because neither path contains a space.
    EXPECT_FALSE(bytes.contains(' '));
    EXPECT_EQ(MeetingRecordingState::decoded(bytes), state);
}

TEST(MeetingRecordingState, AudioPathIsOptionalAndRequiredKeysAreNot) {
    // The extra key "x" must be ignored, so a state with unknown keys still decodes.
    const QByteArray noAudio =
        R"({"transcriptPath":"a.md","startedAt":1,"lastAppendAt":2.5,"x":0})";
    const auto state = MeetingRecordingState::decoded(noAudio);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->audioPath, std::nullopt);
    EXPECT_FALSE(state->encoded().contains("audioPath"));
    // An explicit null reads the same as a missing key.
    EXPECT_EQ(MeetingRecordingState::decoded(
                  R"({"transcriptPath":"a.md","audioPath":null,"startedAt":1,"lastAppendAt":2})")
                  ->audioPath,
              std::nullopt);
    // Decoding gives no state for a missing required key, a number written as a string, a
    // top-level array or truncated JSON.
    for (const QByteArray& bad :
         {QByteArray(R"({"startedAt":1,"lastAppendAt":2})"),
          QByteArray(R"({"transcriptPath":"a","startedAt":"1","lastAppendAt":2})"),
          QByteArray("[]"), QByteArray("{")})
        EXPECT_EQ(MeetingRecordingState::decoded(bad), std::nullopt) << bad.toStdString();
    // touched returns a state with a new append time and leaves the start time as it was.
    EXPECT_EQ(state->touched(meetingStart).lastAppendAt, meetingStart);
    EXPECT_EQ(state->touched(meetingStart).startedAt, state->startedAt);
}

TEST(MeetingFilenameGenerator, NamesTranscriptsAndTheirAudio) {
    const QTimeZone utc = QTimeZone::utc();
    // The year keeps only its last two digits, so 2000 gives "00" and 2109 gives "09".
    EXPECT_EQ(MeetingFilenameGenerator::defaultTranscriptFilename(
                  QDateTime(QDate(2000, 1, 1), QTime(0, 0), utc), utc),
              "000101_000000_meeting-dictation.md");
    EXPECT_EQ(MeetingFilenameGenerator::defaultTranscriptFilename(
                  QDateTime(QDate(2109, 12, 31), QTime(23, 59, 59), utc), utc),
              "091231_235959_meeting-dictation.md");
    // A name ending in "meeting-dictation" swaps that last word for "audio", matching case
    // exactly. Any other name loses only its last extension and gains "-audio.wav", which is why
    // "minutes.final.md" keeps ".final" and ".md" leaves an empty stem.
    const QList<std::pair<QString, QString>> audio{
        {"250305_143007_meeting-dictation.md", "250305_143007_meeting-audio.wav"},
        {"standup-meeting-dictation.md", "standup-meeting-audio.wav"},
        {"notes.txt", "notes-audio.wav"},
        {"notes", "notes-audio.wav"},
        {"minutes.final.md", "minutes.final-audio.wav"},
        {".md", "-audio.wav"},
        {"250305_143007_Meeting-Dictation.md", "250305_143007_Meeting-Dictation-audio.wav"},
    };
    for (const auto& [transcript, expected] : audio)
        EXPECT_EQ(MeetingFilenameGenerator::audioFilename(transcript), expected);
}

TEST(MeetingResumePolicy, ResumesOnlyAFreshMeetingWithItsTranscript) {
    const QDateTime now = meetingStart.addSecs(3600);
    // A positive argument puts the last append that many milliseconds before now; a negative one
    // puts it in the future.
    const auto lastAppendAgo = [&](qint64 ms) {
        return std::optional(MeetingRecordingState{"a.md", {}, meetingStart, now.addMSecs(-ms)});
    };
    // The limit of 90 seconds is inclusive to the millisecond. A future append time, a false
    // second argument or an absent state each prevent resuming.
    EXPECT_TRUE(MeetingResumePolicy::shouldAutoResume(lastAppendAgo(90'000), true, now));
    EXPECT_FALSE(MeetingResumePolicy::shouldAutoResume(lastAppendAgo(90'001), true, now));
    EXPECT_TRUE(MeetingResumePolicy::shouldAutoResume(lastAppendAgo(0), true, now));
    EXPECT_FALSE(MeetingResumePolicy::shouldAutoResume(lastAppendAgo(-1000), true, now));
    EXPECT_FALSE(MeetingResumePolicy::shouldAutoResume(lastAppendAgo(0), false, now));
    EXPECT_FALSE(MeetingResumePolicy::shouldAutoResume(std::nullopt, true, now));
}

TEST(MeetingCloudHealthTracker, FollowsTheBackendsReports) {
    using Health = MeetingCloudHealth;
    struct Report {
        bool transcript, reconnecting, failed;
        Health health;
        qint64 attempts;
    };
    // A repeated reconnecting report does not raise the count, and a transcript clears both state
    // and count. A failure outranks a transcript or a reconnect in the same report, though the
    // reconnect is still counted. In the last sequence a report with no flags set leaves the state
    // at reconnecting.
    const QList<QList<Report>> sequences{
        {{false, true, false, Health::reconnecting, 1},
         {false, true, false, Health::reconnecting, 1},
         {true, false, false, Health::healthy, 0}},
        {{false, false, false, Health::healthy, 0}},
        {{true, false, true, Health::unavailable, 0}},
        {{false, true, true, Health::unavailable, 1},
         {false, true, false, Health::reconnecting, 1},
         {false, false, false, Health::reconnecting, 1}},
    };
    for (const QList<Report>& sequence : sequences) {
        // Each sequence needs a new tracker, because health and count carry over between reports.
        MeetingCloudHealthTracker tracker;
        for (const Report& r : sequence) {
            EXPECT_EQ(tracker.observe(r.transcript, r.reconnecting, r.failed), r.health);
            EXPECT_EQ(tracker.health, r.health);
            EXPECT_EQ(tracker.reconnectAttempts, r.attempts);
        }
    }
}
