#include "DictationKit/cloud/CloudStreamHarness.h"
#include "DictationKit/commands/DictationSpeechAnnouncer.h"
#include "support/PulseAudioServer.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace dictation;
using dictation::testing::eventually;

namespace {

constexpr int recordRate = 16'000;
const QString pauseAnnouncement = "Dictation paused. Say please resume, to resume.";

// The flite engine speaking into a private PulseAudio server's null sink, whose monitor parec
// records as 16 kHz mono.
class DictationSpeechAnnouncerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pulse.isReady());
        recorder.setProcessEnvironment(pulse.clientEnvironment());
        recorder.start("parec", {"--device=cap.monitor", "--format=s16le", "--channels=1",
                                 QStringLiteral("--rate=%1").arg(recordRate), "--latency-msec=20"});
        ASSERT_TRUE(recorder.waitForStarted());
        // The recorder hears only once its stream runs, which a busy machine delays.
        ASSERT_TRUE(eventually([&] { return !recorded().isEmpty(); }, 20'000));
        // One synthesiser for the process: the engine does not survive a second one.
        // Its first words open the audio output, which may swallow their start.
        static DictationSpeechAnnouncer* const shared = [] {
            auto* started = new DictationSpeechAnnouncer("flite");
            started->announce("Ready.");
            eventually([&] { return started->isSpeaking(); }, 20'000);
            eventually([&] { return !started->isSpeaking(); }, 30'000);
            return started;
        }();
        announcer = shared;
        ASSERT_TRUE(eventually([&] { return !announcer->isSpeaking(); }, 30'000));
    }
    void TearDown() override {
        recorder.kill();
        recorder.waitForFinished();
    }

    QByteArray& recorded() {
        captured += recorder.readAllStandardOutput();
        return captured;
    }
    // The first and the last sample loud enough to be speech; -1 for none.
    std::pair<qsizetype, qsizetype> loudSamples() {
        const QByteArray& pcm = recorded();
        const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
        qsizetype first = -1;
        qsizetype last = -1;
        for (qsizetype i = 0; i < pcm.size() / 2; ++i)
            if (std::abs(int(samples[i])) > 300) {
                first = first < 0 ? i : first;
                last = i;
            }
        return {first, last};
    }
    // Seconds between the first and the last sample loud enough to be speech.
    double audibleSeconds() {
        const auto [first, last] = loudSamples();
        return first < 0 ? 0 : double(last - first + 1) / recordRate;
    }
    // Speaks the text and waits until it has been said and the sink has been quiet for a second
    // since. The engine is done before its last audio has played, and the sink's clock is the
    // samples recorded, which a busy machine delays but does not shorten. Between a cut text
    // and the new one the engine is not speaking for a moment: the second counts from the last
    // time it was seen speaking.
    double spokenSeconds(const QString& text) {
        recorded().clear();
        announcer->announce(text);
        EXPECT_TRUE(eventually([&] { return announcer->isSpeaking(); }, 20'000));
        qsizetype speakingAt = 0;
        EXPECT_TRUE(eventually(
            [&] {
                if (announcer->isSpeaking())
                    speakingAt = recorded().size() / 2;
                const qsizetype quietFrom = std::max(speakingAt, loudSamples().second + 1);
                return recorded().size() / 2 - quietFrom >= recordRate;
            },
            50'000));
        return audibleSeconds();
    }

    const pelicarte::testing::PulseAudioServer& pulse =
        pelicarte::testing::PulseAudioServer::shared();
    QProcess recorder;
    QByteArray captured;
    DictationSpeechAnnouncer* announcer = nullptr;
};

} // namespace

TEST(DictationSpeechAnnouncerSentences, SplitsAfterEachSentenceEnd) {
    EXPECT_EQ(DictationSpeechAnnouncer::sentences(pauseAnnouncement),
              QStringList({"Dictation paused.", "Say please resume, to resume."}));
    EXPECT_EQ(DictationSpeechAnnouncer::sentences("Resumed"), QStringList({"Resumed"}));
    EXPECT_TRUE(DictationSpeechAnnouncer::sentences("  ").isEmpty());
}

TEST_F(DictationSpeechAnnouncerTest, ThePauseAnnouncementIsHeardWhole) {
    const double firstSentence = spokenSeconds("Dictation paused.");
    ASSERT_GT(firstSentence, 0.3);
    const double whole = spokenSeconds(pauseAnnouncement);
    EXPECT_GT(whole, firstSentence + 0.5) << firstSentence << " s, then " << whole << " s";
}

TEST_F(DictationSpeechAnnouncerTest, SpeaksWhileAudioReachesTheSink) {
    announcer->announce(pauseAnnouncement);
    ASSERT_TRUE(eventually([&] { return announcer->isSpeaking(); }, 20'000));
    ASSERT_TRUE(
        eventually([&] { return audibleSeconds() > 0.2 || !announcer->isSpeaking(); }, 20'000));
    EXPECT_TRUE(announcer->isSpeaking()) << "sound arrived while speaking";
    ASSERT_TRUE(eventually([&] { return !announcer->isSpeaking(); }, 30'000));
    // The engine's thread writes its last audio after it says it is done: the process may not
    // exit under it.
    const qsizetype said = recorded().size();
    EXPECT_TRUE(eventually([&] { return recorded().size() > said + recordRate; }, 10'000));
}

// The whole pause announcement sounds for about 3.4 s; cut off early, what the engine had
// already handed to the sink still sounds, then the new text (together under a second). Cuts at
// a few moments of its start: the engine's audio output, still being taken down, must not meet
// the new text.
TEST_F(DictationSpeechAnnouncerTest, ASecondAnnouncementCutsTheFirst) {
    for (const int after : {0, 60, 120, 180, 240}) {
        SCOPED_TRACE(after);
        announcer->announce(pauseAnnouncement);
        ASSERT_TRUE(eventually([&] { return announcer->isSpeaking(); }, 20'000));
        pelicarte::testing::runEventsFor(after);
        const double cut = spokenSeconds("Resumed.");
        EXPECT_GT(cut, 0.2);
        EXPECT_LT(cut, 1.2) << "the pause announcement went on";
    }
}
