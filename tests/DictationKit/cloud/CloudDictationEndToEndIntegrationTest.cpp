#include "DictationKit/cloud/CloudLiveDictationService.h"
#include "DictationKit/log/DictationDiagnosticLog.h"
#include "fakes/FakeSpeechStream.h"
#include "support/PulseAudioServer.h"

#include "CloudStreamHarness.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dictation;
using dictation::testing::eventually;
using dictation::testing::settle;

namespace {

const QString recording = "/usr/share/pocketsphinx/test/data/goforward.raw";

// The span between the first and last sample loud enough to be speech, in seconds of 16 kHz mono.
double audibleSeconds(const QByteArray& pcm) {
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    const qsizetype count = pcm.size() / 2;
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < count; ++i) {
        if (std::abs(int(samples[i])) > 200) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    return first < 0 ? 0 : double(last - first + 1) / 16'000.0;
}

QString decoded(const QString& rawFile) {
    QProcess decoder;
    decoder.start("pocketsphinx_continuous", {"-infile", rawFile, "-logfn", "/dev/null"});
    decoder.waitForFinished(60'000);
    return QString::fromUtf8(decoder.readAllStandardOutput()).trimmed();
}

} // namespace

// A real recording played into a private PulseAudio server at 48 kHz stereo is captured from
// the default source, converted, streamed to the stand-in and still says what it said.
TEST(CloudDictationEndToEnd, ARecordingPlayedIntoTheMicrophoneReachesTheServiceAsSpeech) {
    const pelicarte::testing::PulseAudioServer& pulse = pelicarte::testing::PulseAudioServer::shared();
    ASSERT_TRUE(pulse.isReady());
    QTemporaryDir work;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, work.path());
    DictationDiagnosticLog::setLogsDirectoryOverride(work.filePath("logs"));
    // With a second of silence before and after: the monitor only streams while the sink plays.
    const QString played = work.filePath("goforward-48k-stereo.raw");
    ASSERT_TRUE(pulse.run("sox", {"-t", "raw", "-r", "16000", "-e", "signed", "-b", "16", "-c", "1",
                                  recording, "-t", "raw", "-r", "48000", "-c", "2", played}));

    pelicarte::testing::FakeSpeechStream stream;
    stream.repliesToStop = {R"({"type":"closed"})"};
    CloudLiveDictationService service(
        {.sessionToken = {}, .apiKey = "K", .webSocketURL = stream.url()});
    int completions = 0;
    QList<DomainError> errors;
    service.start({.onChunk = {},
                   .onError = [&](const DomainError& e) { errors.append(e); },
                   .onComplete = [&] { ++completions; },
                   .onDiagnostic = {}});
    ASSERT_TRUE(eventually([&] { return !stream.connections().isEmpty(); }));

    QProcess player;
    player.setProcessEnvironment(pulse.clientEnvironment());
    player.start("paplay", {"--raw", "--rate=48000", "--channels=2", "--format=s16le",
                            "--device=cap", played});
    ASSERT_TRUE(eventually([&] { return player.state() == QProcess::NotRunning; }, 20'000));
    EXPECT_EQ(player.exitCode(), 0);
    // The capture lags the player: wait for half a second of silence after the last words.
    ASSERT_TRUE(eventually(
        [&] {
            const QByteArray bytes = stream.connections().at(0).binaryBytes();
            return audibleSeconds(bytes) > 2 && audibleSeconds(bytes.last(16'000)) == 0;
        },
        10'000));
    service.stop();
    ASSERT_TRUE(eventually([&] { return completions == 1; }));
    EXPECT_TRUE(errors.isEmpty());

    QByteArray received;
    for (const auto& frame : stream.connections().at(0).frames) {
        if (!frame.isBinary)
            continue;
        EXPECT_EQ(frame.bytes.size() % 2, 0);
        received += frame.bytes;
    }
    // The stream also carries the monitor's silence around the recording (2.79 s).
    QFile original(recording);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray spoken = original.readAll();
    EXPECT_GE(received.size(), spoken.size());
    EXPECT_NEAR(audibleSeconds(received), audibleSeconds(spoken), 0.05);
    const QString captured = work.filePath("captured.raw");
    QFile file(captured);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(received);
    file.close();
    EXPECT_EQ(decoded(captured), "go forward ten meters");
    DictationDiagnosticLog::waitForPendingWrites();
    DictationDiagnosticLog::setLogsDirectoryOverride(std::nullopt);
}
