#include "DictationKit/local/LocalLiveDictationService.h"

#include "DictationKit/cloud/CloudStreamHarness.h"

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
    QList<LiveAudioDiagnostic> diagnostics;

    LevelHarness() {
        auto fake = std::make_unique<FakeCapture>();
        capture = fake.get();
        service = std::make_unique<LocalLiveDictationService>(
            LocalLiveDictationService::Environment{std::move(fake), clock});
        service->start(
            {.onChunk =
                 [this](const LiveTranscriptChunk& chunk) { boundaries += chunk.segmentBoundary; },
             .onError = {},
             .onComplete = {},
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
    // A busy machine holds the audio back for that long, then hands it over in a burst.
    void hold(double seconds) { clock->advance(seconds); }
    void burst(float peak, double seconds) {
        for (int i = 0; i < qRound(seconds * 100); ++i)
            capture->deliver(QByteArray(320, '\0'), peak);
    }
};

} // namespace

TEST(LocalLiveDictationService, OneBoundaryPerStretchOfVoiceFollowedByAPause) {
    LevelHarness quietStart;
    quietStart.play(0.049f, 2);
    EXPECT_EQ(quietStart.boundaries, 0);

    LevelHarness h;
    h.play(0.05f, 0.5);
    h.play(0.049f, 0.59);
    EXPECT_EQ(h.boundaries, 0);
    h.play(0.0f, 0.01);
    EXPECT_EQ(h.boundaries, 1);
    h.play(0.0f, 3);
    EXPECT_EQ(h.boundaries, 1);
    h.play(0.3f, 0.2);
    h.play(0.0f, 0.7);
    EXPECT_EQ(h.boundaries, 2);
}

// Audio held up and then delivered together is no pause: only quiet actually heard ends a
// stretch of voice.
TEST(LocalLiveDictationService, AudioDeliveredLateMakesNoBoundary) {
    LevelHarness h;
    h.play(0.3f, 0.3);
    h.hold(1);
    // A short gap between two words, and more voice.
    h.burst(0.0f, 0.1);
    h.burst(0.3f, 0.9);
    EXPECT_EQ(h.boundaries, 0);
    h.play(0.0f, 0.6);
    EXPECT_EQ(h.boundaries, 1);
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
