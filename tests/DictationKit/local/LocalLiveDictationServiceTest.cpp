#include "DictationKit/local/LocalLiveDictationService.h"

#include "DictationKit/cloud/CloudStreamHarness.h"
#include "DictationKit/local/PocketsphinxTestData.h"

#include <gtest/gtest.h>

using namespace dictation;
using dictation::testing::FakeCapture;
using dictation::testing::ManualClock;

namespace {

// A service on fake capture and virtual time; audio pieces carry only their peak, so nothing
// is decoded.
struct LevelHarness {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    FakeCapture* capture = nullptr;
    std::unique_ptr<LocalLiveDictationService> service;
    int boundaries = 0;
    // The transcripts that came before the first boundary.
    int transcriptsBeforeBoundary = 0;
    bool completed = false;
    QList<LiveAudioDiagnostic> diagnostics;

    LevelHarness() {
        auto fake = std::make_unique<FakeCapture>();
        capture = fake.get();
        service = std::make_unique<LocalLiveDictationService>(
            LocalLiveDictationService::Environment{std::move(fake), clock});
        service->start(
            {.onChunk =
                 [this](const LiveTranscriptChunk& chunk) {
                     boundaries += chunk.segmentBoundary;
                     transcriptsBeforeBoundary += !chunk.segmentBoundary && boundaries == 0;
                 },
             .onError = {},
             .onComplete = [this] { completed = true; },
             .onDiagnostic = [this](const LiveAudioDiagnostic& d) { diagnostics.append(d); }});
    }
    // Buffers of 10 ms of audio (16 kHz mono 16-bit) of the given peak, each as it is due, for
    // that long.
    void play(float peak, double seconds) {
        for (int i = 0; i < qRound(seconds * 100); ++i) {
            clock->advance(0.01);
            capture->deliver(QByteArray(320, '\0'), peak);
        }
    }
    // Real speech in pieces of 10 ms, each with its own peak, as it is due.
    void speak(const QByteArray& pcm) {
        for (qsizetype at = 0; at < pcm.size(); at += 320) {
            clock->advance(0.01);
            const QByteArray piece = pcm.mid(at, 320);
            capture->deliver(piece, LocalLiveDictationService::peakLevel(piece));
        }
    }
    // Ends the audio and waits for the final transcript, which comes after every boundary.
    bool finish() {
        service->stop();
        return dictation::testing::eventually([this] { return completed; }, 20000);
    }
    // A busy machine holds the audio back for that long, then hands it over in a burst.
    void hold(double seconds) { clock->advance(seconds); }
    void burst(float peak, double seconds) {
        for (int i = 0; i < qRound(seconds * 100); ++i)
            capture->deliver(QByteArray(320, '\0'), peak);
    }
};

} // namespace

TEST(LocalLiveDictationService, OneBoundaryPerStretchOfVoiceFollowedByAPause) {
    const struct {
        QList<std::pair<float, double>> heard;
        int boundaries;
    } cases[] = {
        {{{0.049f, 2}}, 0},
        {{{0.05f, 0.5}, {0.049f, 0.59}}, 0},
        {{{0.05f, 0.5}, {0.049f, 0.59}, {0.0f, 0.01}}, 1},
        {{{0.05f, 0.5}, {0.049f, 0.59}, {0.0f, 3}}, 1},
        {{{0.05f, 0.5}, {0.049f, 0.59}, {0.0f, 3}, {0.3f, 0.2}, {0.0f, 0.7}}, 2},
    };
    for (const auto& [heard, boundaries] : cases) {
        LevelHarness h;
        for (const auto& [peak, seconds] : heard)
            h.play(peak, seconds);
        ASSERT_TRUE(h.finish());
        EXPECT_EQ(h.boundaries, boundaries) << heard.size() << " pieces";
    }
}

// Audio held up and then delivered together is no pause: only quiet actually heard ends a
// stretch of voice.
TEST(LocalLiveDictationService, AudioDeliveredLateMakesNoBoundary) {
    for (const bool pauseAfter : {false, true}) {
        LevelHarness h;
        h.play(0.3f, 0.3);
        h.hold(1);
        // A short gap between two words, and more voice.
        h.burst(0.0f, 0.1);
        h.burst(0.3f, 0.9);
        if (pauseAfter)
            h.play(0.0f, 0.6);
        ASSERT_TRUE(h.finish());
        EXPECT_EQ(h.boundaries, pauseAfter ? 1 : 0);
    }
}

// The pause after a sentence ends its stretch only after the sentence's transcript, however far
// decoding lags behind the audio (here all of it arrives at once, before the decoder has loaded).
TEST(LocalLiveDictationService, TheBoundaryFollowsTheTranscriptOfTheAudioBeforeIt) {
    const QByteArray sentence = dictation::testing::testRecording(QStringLiteral("goforward.raw"));
    ASSERT_FALSE(sentence.isEmpty());
    LevelHarness h;
    h.speak(sentence);
    h.play(0.0f, 0.6);
    ASSERT_TRUE(h.finish());
    ASSERT_GE(h.boundaries, 1);
    EXPECT_GT(h.transcriptsBeforeBoundary, 0);
}

TEST(LocalLiveDictationService, DiagnosticsComeAtMostFifteenTimesASecond) {
    LevelHarness h;
    h.play(0.2f, 1);
    EXPECT_GE(h.diagnostics.size(), 14);
    EXPECT_LE(h.diagnostics.size(), 16);
    for (const LiveAudioDiagnostic& d : h.diagnostics)
        EXPECT_EQ(d, (LiveAudioDiagnostic{0.2f, 0}));
}

TEST(LocalLiveDictationService, PeaksOfSixteenBitAudio) {
    const QByteArray loudest("\x00\x80\x10\x00", 4);
    EXPECT_GT(LocalLiveDictationService::peakLevel(loudest), 1.0f);
    EXPECT_EQ(LocalLiveDictationService::peakLevel({}), 0.0f);
}
