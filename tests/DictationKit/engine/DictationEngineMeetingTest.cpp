/*
 * Runs meeting recordings against a topic summarizer whose answers the test can hold back. Finals
 * from the harness fill the transcript, the manual clock brings the topic checks due, and settling
 * the event loop lets the queued work run. Results are read from the summarizer's list of
 * requests, the engine's current topic, the log and the transcript file in the private home
 * folder. A stop asks for one last topic, so an answer may arrive after its meeting has ended or
 * after another has begun.
 */
#include "DictationKit/engine/EngineHarness.h"
#include "DictationKit/engine/MeetingTopicSummarizing.h"
#include "DictationKit/meeting/MeetingRecorder.h"

#include <QCoro/QCoroSignal>
#include <QFile>

namespace dictation::testing {
namespace {

// Answers at once, or holds every answer until the test releases them.
class HeldSummarizer : public QObject, public MeetingTopicSummarizing {
    Q_OBJECT
public:
    QCoro::Task<std::optional<QString>> summarizeTopic(QString transcript) override {
        requests.append(transcript);
        // Outcome and answer are copied before the wait, so a test may change the fields for later
        // requests without altering one already held.
        const bool fails = failing;
        const QString answer = nextAnswer;
        // The flag is read once per call: clearing it later does not wake a waiting request, only
        // the signal does.
        if (held)
            co_await qCoro(this, &HeldSummarizer::released);
        if (fails)
            throw std::runtime_error("model offline");
        co_return answer;
    }
    // Wakes all the requests waiting at this moment; with none waiting the signal is lost.
    void release() { emit released(); }

    QStringList requests;
    QString nextAnswer = "Budget review";
    bool held = false;
    bool failing = false;

signals:
    void released();
};

class DictationEngineMeetingTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        make();
        engine->meetingTopicSummarizerProvider = [this] { return summarizer; };
        // The pid of the harness's default application, so the target counts as still in front
        // during long waits.
        frontmostPid = 4242;
    }
    QString path(const QString& name) const { return home.path() + "/" + name; }
    void startMeeting(const QString& name = "meeting.md") {
        engine->startMeetingRecording(path(name), std::nullopt, false);
        settleEvents();
    }
    // Final utterances of the meeting, about the given number of characters in all.
    void speak(int characters) {
        // Sends one sentence of 48 characters per 50 asked for: 150 gives three (144 characters),
        // 250 gives five (240).
        for (int said = 0; said < characters; said += 50)
            final("We looked at the numbers for the coming quarter.");
    }
    // A file that cannot be opened reads as empty text.
    QString transcript(const QString& name = "meeting.md") const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The clock moves first, so the work that falls due is already queued when the events are run.
    void wait(double seconds) {
        clock->advance(seconds);
        settleEvents();
    }

    std::shared_ptr<HeldSummarizer> summarizer = std::make_shared<HeldSummarizer>();
};

TEST_F(DictationEngineMeetingTest, AMeetingStartsAndStopsItsRecording) {
    startMeeting();
    EXPECT_TRUE(engine->isMeetingRecording());
    EXPECT_TRUE(engine->isRecording());
    EXPECT_TRUE(engine->statusMessage().endsWith("Click Stop when done."));
    EXPECT_EQ(logged("meeting_started").first().value("audio").toString(), "");
    EXPECT_EQ(logged("meeting_started").first().value("transcript").toString(), "meeting.md");
    EXPECT_TRUE(engine->meetingStartedAt().has_value());
    // A second meeting is refused with an exception, and the first one keeps running.
    EXPECT_THROW(engine->startMeetingRecording(path("other.md"), std::nullopt, false),
                 DictationError);
    // Stopping from the panel ends the meeting and the recording under it together.
    engine->stopFromHUD();
    EXPECT_FALSE(engine->isMeetingRecording());
    EXPECT_TRUE(engine->isTranscribing());
    EXPECT_EQ(logged("meeting_stopped").size(), 1);
}

TEST_F(DictationEngineMeetingTest, ShortMeetingsGetNoTopic) {
    startMeeting();
    speak(150);
    // Neither the check at 5 s nor the one at the stop may ask for a topic.
    wait(5);
    engine->stopMeetingRecording();
    settleEvents();
    EXPECT_TRUE(summarizer->requests.isEmpty());
    EXPECT_EQ(engine->meetingTopic(), std::nullopt);
}

TEST_F(DictationEngineMeetingTest, TopicsComeAtTheFirstTickThenEveryFiveMinutes) {
    startMeeting();
    speak(250);
    wait(5);
    ASSERT_EQ(summarizer->requests.size(), 1);
    EXPECT_EQ(engine->meetingTopic(), "Budget review");
    EXPECT_EQ(logged("meeting_topic").first().value("final").toBool(), false);
    EXPECT_TRUE(transcript().contains("Budget review"));
    // The first topic came at 5 s. The clock now reads 300 s, only 295 s later; the next wait
    // reaches 305 s and the second request is due.
    wait(295);
    EXPECT_EQ(summarizer->requests.size(), 1);
    wait(5);
    EXPECT_EQ(summarizer->requests.size(), 2);
    engine->stopMeetingRecording();
    settleEvents();
    EXPECT_EQ(summarizer->requests.size(), 3);
}

TEST_F(DictationEngineMeetingTest, ALateFinalTopicGoesIntoTheClosedFile) {
    startMeeting();
    speak(250);
    // Held before the stop and with the clock untouched, so the request that waits is the final
    // one.
    summarizer->held = true;
    summarizer->nextAnswer = "Hiring plans";
    engine->stopMeetingRecording();
    settleEvents();
    EXPECT_FALSE(transcript().contains("Hiring plans"));
    summarizer->release();
    settleEvents();
    EXPECT_EQ(engine->meetingTopic(), "Hiring plans");
    EXPECT_TRUE(transcript().contains("Hiring plans"));
    EXPECT_EQ(logged("meeting_topic").last().value("final").toBool(), true);
}

TEST_F(DictationEngineMeetingTest, AStaleMeetingsTopicIsDropped) {
    startMeeting("first.md");
    speak(250);
    summarizer->held = true;
    summarizer->nextAnswer = "Old topic";
    wait(5);
    ASSERT_EQ(summarizer->requests.size(), 1);
    engine->stopMeetingRecording();
    backendCompletes();
    // Lets the second meeting's requests answer at once, while the first meeting's request still
    // waits for the signal with its old answer.
    summarizer->held = false;
    startMeeting("second.md");
    summarizer->release();
    settleEvents();
    EXPECT_EQ(engine->meetingTopic(), std::nullopt);
    EXPECT_FALSE(transcript("first.md").contains("Old topic"));
    EXPECT_FALSE(transcript("second.md").contains("Old topic"));
}

TEST_F(DictationEngineMeetingTest, ASummariserFailureIsOnlyRecorded) {
    startMeeting();
    speak(250);
    summarizer->failing = true;
    wait(5);
    engine->stopMeetingRecording();
    settleEvents();
    const auto failures = logged("meeting_topic_failed");
    // One failure comes from the check at 5 s and one from the stop, told apart by their final
    // flag.
    ASSERT_EQ(failures.size(), 2);
    EXPECT_FALSE(failures[0].value("final").toBool());
    EXPECT_TRUE(failures[1].value("final").toBool());
    EXPECT_EQ(failures[0].value("error").toString(), "model offline");
    EXPECT_EQ(engine->meetingTopic(), std::nullopt);
}

TEST_F(DictationEngineMeetingTest, CloudAudioReachesTheMeetingStartedBeforeTheRecording) {
    engine->startMeetingRecording(path("meeting.md"), path("meeting.wav"), false);
    settleEvents();
    // The harness fills this observer only when a cloud backend is made.
    EXPECT_FALSE(audioObserver) << "an on-device recording hands out no audio";
    engine->stopRecording();
    backendCompletes();
    startCloud();
    ASSERT_TRUE(audioObserver);
    // 3200 bytes make 1600 frames of two bytes each.
    audioObserver(QByteArray(3200, 'a'));
    settleEvents();
    EXPECT_EQ(engine->meetingRecorder()->audioFramesWritten(), 1600u);
}

} // namespace
} // namespace dictation::testing

#include "DictationEngineMeetingTest.moc"
