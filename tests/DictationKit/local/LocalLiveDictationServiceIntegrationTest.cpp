#include "DictationKit/local/LocalLiveDictationService.h"

#include "DictationKit/cloud/CloudStreamHarness.h"
#include "DictationKit/local/PocketsphinxTestData.h"

#include <gtest/gtest.h>

using namespace dictation;
using dictation::testing::eventually;
using dictation::testing::FakeCapture;

TEST(LocalLiveDictationService, AStoppedSessionEndsWithTheFinalTranscriptThenOneCompletion) {
    auto fake = std::make_unique<FakeCapture>();
    FakeCapture* capture = fake.get();
    LocalLiveDictationService service({std::move(fake), nullptr});
    QList<LiveTranscriptChunk> chunks;
    QStringList events;
    service.start({.onChunk =
                       [&](const LiveTranscriptChunk& chunk) {
                           if (!chunk.segmentBoundary)
                               chunks.append(chunk);
                       },
                   .onError = [&](const DomainError&) { events << "error"; },
                   .onComplete = [&] { events << "complete"; },
                   .onDiagnostic = {}});
    const QByteArray pcm = dictation::testing::testRecording("goforward.raw");
    for (qsizetype at = 0; at < pcm.size(); at += 2048) {
        const QByteArray piece = pcm.mid(at, 2048);
        capture->deliver(piece, LocalLiveDictationService::peakLevel(piece));
    }
    service.stop();
    EXPECT_FALSE(capture->isRunning());
    ASSERT_TRUE(eventually([&] { return !events.isEmpty(); }, 60'000));
    dictation::testing::settle(100);
    EXPECT_EQ(events, QStringList{"complete"});
    ASSERT_FALSE(chunks.isEmpty());
    EXPECT_EQ(chunks.last(), (LiveTranscriptChunk{"go forward ten meters", true, false, false}));
    // Unchanged partials are not repeated.
    for (qsizetype i = 1; i + 1 < chunks.size(); ++i)
        EXPECT_NE(chunks[i].text, chunks[i - 1].text);
}
