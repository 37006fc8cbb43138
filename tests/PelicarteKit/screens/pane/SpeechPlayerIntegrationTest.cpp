#include "PaneTestSupport.h"

#include "PelicarteKit/screens/pane/SpeechPlayer.h"
#include "PelicarteKit/screens/pane/SystemSpeechSynthesizer.h"

#include "support/PulseAudioServer.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace {

// The machine's default speech engine, speaking into a private PulseAudio server whose null
// sink's monitor parec records.
TEST(SpeechPlayerIntegrationTest, QueuedLinesAreSpokenOneAfterTheOtherOnTheSystemEngine) {
    const PulseAudioServer& pulse = PulseAudioServer::shared();
    ASSERT_TRUE(pulse.isReady());
    QProcess recorder;
    recorder.setProcessEnvironment(pulse.clientEnvironment());
    recorder.start("parec", {"--device=cap.monitor", "--format=s16le", "--channels=1",
                             "--rate=16000", "--latency-msec=20"});
    ASSERT_TRUE(recorder.waitForStarted());
    // One engine for the process, never torn down while its thread may still play.
    static auto* const synthesizer = new SystemSpeechSynthesizer();
    SpeechPlayer player(*synthesizer);

    player.speak(QStringLiteral("First line."));
    player.speak(QStringLiteral("Second line."));
    ASSERT_TRUE(waitUntil([&] { return synthesizer->isSpeaking(); }, 20'000));
    // Between the two lines the player is still busy: the second was queued, not dropped.
    ASSERT_TRUE(waitUntil([&] { return !synthesizer->isSpeaking(); }, 30'000));
    QByteArray pcm = recorder.readAllStandardOutput();
    ASSERT_TRUE(waitUntil(
        [&] {
            pcm += recorder.readAllStandardOutput();
            return pcm.size() > 3 * 16'000;
        },
        10'000));
    qsizetype loud = 0;
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        loud += std::abs(int(samples[i])) > 300;
    // Each line alone sounds for well under a second.
    EXPECT_GT(double(loud) / 16'000, 0.3);
    recorder.kill();
    recorder.waitForFinished();
}

} // namespace
