/*
 * Checks the text rules that lead from a meeting transcript to a one-line topic. The gate decides
 * from text length and elapsed time whether a summary is due, the stripper reduces the transcript
 * to spoken words and caps its length, and the formatter tidies the answer. Each is called
 * directly with literal input, and time is passed in, so no clock is read.
 */
#include "DictationKit/meeting/MeetingSummaryGate.h"
#include "DictationKit/meeting/MeetingTopicFormatter.h"
#include "DictationKit/meeting/MeetingTranscriptStripper.h"
#include "MeetingExampleTranscript.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace dictation;

namespace {

const QDateTime topicNow(QDate(2025, 3, 5), QTime(22, 30, 0), QTimeZone::utc());

} // namespace

TEST(MeetingSummaryGate, AsksForATopicWithEnoughTextAndTime) {
    const MeetingSummaryGate fresh;
    EXPECT_FALSE(fresh.shouldSummarize(199, topicNow, true));
    EXPECT_TRUE(fresh.shouldSummarize(200, topicNow, true));
    EXPECT_TRUE(fresh.shouldSummarize(250, topicNow, false));
    // The wait after a summary is 300 seconds inclusive: 299 is too soon, 300 is enough.
    EXPECT_FALSE(fresh.marked(topicNow.addSecs(-299)).shouldSummarize(250, topicNow, false));
    EXPECT_TRUE(fresh.marked(topicNow.addSecs(-300)).shouldSummarize(250, topicNow, false));
    // A mark 60 seconds in the future counts as not yet due; at 360 seconds past now, exactly 300
    // have elapsed since it.
    const MeetingSummaryGate ahead = fresh.marked(topicNow.addSecs(60));
    EXPECT_FALSE(ahead.shouldSummarize(250, topicNow, false));
    EXPECT_TRUE(ahead.shouldSummarize(250, topicNow.addSecs(360), false));
    EXPECT_EQ(fresh.lastSummarizedAt, std::nullopt);
    EXPECT_EQ(fresh.marked(topicNow), fresh.marked(topicNow));
}

TEST(MeetingTranscriptStripper, KeepsOnlyWhatWasSaid) {
    EXPECT_EQ(MeetingTranscriptStripper::strip(meetingExampleTranscript),
              "Let's look at the budget first.");
    // A time stamp is dropped only when it fills its line with two-digit hours, so "[1:00:00]"
    // stays. "Started" needs a following space to mark a line for removal, hence "Startedf"
    // survives. What remains is trimmed and joined with single spaces.
    const QList<std::pair<QString, QString>> cases{
        {"[14:30:05] hello", "[14:30:05] hello"},
        {"[1:00:00]\na\n[10:00:00]\n  b  \n#c\nStarted d\n_e_\nStartedf", "[1:00:00] a b Startedf"},
        {"# Meeting transcript\n\nStarted now\n\n_x_\n", ""},
        {"  running meeting text  ", "running meeting text"},
        {"_starts and ends_", ""},
    };
    for (const auto& [transcript, expected] : cases)
        EXPECT_EQ(MeetingTranscriptStripper::strip(transcript), expected)
            << transcript.toStdString();
}

TEST(MeetingTranscriptStripper, CapsAfterAWordBoundary) {
    // The last 8 characters are "ta gamma"; the broken word before the space goes too. A tail
    // without a space, as in the next case, is kept whole.
    EXPECT_EQ(MeetingTranscriptStripper::capForSummary("alpha beta gamma", 8), "gamma");
    EXPECT_EQ(MeetingTranscriptStripper::capForSummary("abcdefghij", 4), "ghij");
    EXPECT_EQ(MeetingTranscriptStripper::capForSummary("abc de", 6), "abc de");
    EXPECT_EQ(MeetingTranscriptStripper::capForSummary("abc de", 60), "abc de");
    EXPECT_EQ(MeetingTranscriptStripper::capForSummary("abc de", 0), "");
    // Characters, not code units: the tail keeps whole emoji.
    EXPECT_EQ(MeetingTranscriptStripper::capForSummary("x \U0001F600\U0001F600", 3),
              "\U0001F600\U0001F600");
}

TEST(MeetingTopicFormatter, MakesAOneLineTopic) {
    // One label is removed before one matching pair of quotes, so a label inside quotes stays. In
    // the last case the double space collapses, the 80-character cut ends on a space, and that
    // space is trimmed before the ellipsis.
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {"\u201CRoadmap\u201D", "Roadmap"},
        {"Topic: Hiring plan", "Hiring plan"},
        {"TOPIC:   Hiring plan", "Hiring plan"},
        {"Meeting: Topic: Hiring plan", "Topic: Hiring plan"},
        {"\"Topic: Hiring plan\"", "Topic: Hiring plan"},
        {"\"\"", std::nullopt},
        {"   ", std::nullopt},
        {"'Roadmap\"", "'Roadmap\""},
        {"Budget\r\nreview", "Budget review"},
        {QString(100, 'a'), QString(80, 'a') + QChar(0x2026)},
        {QString(80, 'b'), QString(80, 'b')},
        {QString(79, 'c') + "  d" + QString(20, 'e'), QString(79, 'c') + QChar(0x2026)},
    };
    for (const auto& [answer, expected] : cases)
        EXPECT_EQ(MeetingTopicFormatter::clean(answer), expected) << answer.toStdString();
}
