#include "PelicarteKit/dictation/DictationSessionModel.h"
#include "PelicarteKit/dictation/SystemDictationBackends.h"

#include "DictationKit/cloud/CloudStreamHarness.h"

#include "DictationKit/log/DictationDiagnosticLog.h"

#include "fakes/FakeSpeechStream.h"
#include "support/PulseAudioServer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using dictation::testing::eventually;

// The system's audio and recogniser on a computer on mains power.
class OnMains : public SystemDictationBackends {
public:
    void readPower(QObject*, std::function<void(Power)> answer) override { answer({}); }
};

// The same with a fake microphone that is always there.
class OnMainsWithFakeMicrophone : public OnMains {
public:
    bool microphoneAvailable() override { return true; }
    std::unique_ptr<dictation::CaptureSource> makeCapture() override {
        return std::make_unique<dictation::testing::FakeCapture>();
    }
};

// The stand-in speech service's stream, with a key.
class StandInCloud final : public CloudDictationSource {
public:
    explicit StandInCloud(QUrl url) : m_url(std::move(url)) {}
    std::optional<dictation::CloudDictationSession> cloudSession() const override {
        return dictation::CloudDictationSession::withApiKey("K", m_url);
    }

private:
    QUrl m_url;
};

DictationSessionModel::Environment onMains() {
    return {.clock = {}, .backends = std::make_shared<OnMains>()};
}

// The real microphone and recogniser: a recording played into the default source is typed once
// the speaker has paused.
// Qt Multimedia keeps the first sound server it meets for the life of the process: every run of
// this test in one process records from the same shared daemon.
TEST(DictationSessionModelLive, ARecordingPlayedIntoTheMicrophoneIsTypedAfterThePause) {
    const testing::PulseAudioServer& pulse = testing::PulseAudioServer::shared();
    ASSERT_TRUE(pulse.isReady());
    QTemporaryDir work;
    const QString played = work.filePath("goforward-48k-stereo.raw");
    // One second of quiet after the words, so the pause is heard.
    ASSERT_TRUE(pulse.run("sox", {"-t",
                                  "raw",
                                  "-r",
                                  "16000",
                                  "-e",
                                  "signed",
                                  "-b",
                                  "16",
                                  "-c",
                                  "1",
                                  "/usr/share/pocketsphinx/test/data/goforward.raw",
                                  "-t",
                                  "raw",
                                  "-r",
                                  "48000",
                                  "-c",
                                  "2",
                                  played,
                                  "pad",
                                  "0",
                                  "1"}));

    DictationSessionModel model(onMains());
    QStringList typed;
    QStringList partials;
    model.partialText().subscribe(&model, [&](const QString& text) {
        if (!text.isEmpty())
            partials << text;
    });
    model.toggle([&](const QString& text) { typed << text; });
    ASSERT_TRUE(model.isRecording().get())
        << model.statusMessage().get().value_or("").toStdString();

    QProcess player;
    player.setProcessEnvironment(pulse.clientEnvironment());
    player.start("paplay", {"--raw", "--rate=48000", "--channels=2", "--format=s16le",
                            "--device=cap", played});
    ASSERT_TRUE(eventually([&] { return !typed.isEmpty(); }, 30'000))
        << partials.join(" | ").toStdString();
    EXPECT_EQ(typed, QStringList{"go forward ten meters"});
    EXPECT_GE(partials.size(), 2);
    EXPECT_TRUE(partials.contains("go forward ten meters"));
    model.cancel();
    player.waitForFinished(10'000);
}

// For the same reason a process that has met a sound server never sees it go: the test runs
// again in a child run of this binary that has never had one.
TEST(DictationSessionModelLive, WithoutAPulseAudioServerThereIsNoMicrophone) {
    QTemporaryDir nowhere;
    const QString soundless = QStringLiteral("unix:") + nowhere.filePath("none");
    if (!qEnvironmentVariable("PULSE_SERVER").endsWith(QStringLiteral("/none"))) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), soundless);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=DictationSessionModelLive.WithoutAPulse*")});
        ASSERT_TRUE(child.waitForFinished(120'000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return;
    }
    DictationSessionModel model(onMains());
    model.toggle([](const QString&) {});
    EXPECT_FALSE(model.isRecording().get());
    EXPECT_EQ(model.statusMessage().get(),
              "Connect a microphone or choose an input device in your sound settings, then try "
              "again.");
}

// Against the stand-in speech service: the cloud path shows, an end of speech types the new
// text, and a finish waits for the service's close.
TEST(DictationSessionModelCloud, AgainstTheStandInSpeechFinalsCommitAndFinishingWaitsForTheEnd) {
    QTemporaryDir home;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
    dictation::DictationDiagnosticLog::setLogsDirectoryOverride(home.filePath("logs"));
    testing::FakeSpeechStream stream;
    stream.repliesToStop = {R"({"type":"closed"})"};
    const StandInCloud cloud(stream.url());
    DictationSessionModel model(
        cloud, {.clock = {}, .backends = std::make_shared<OnMainsWithFakeMicrophone>()});
    QStringList typed;
    model.toggle([&](const QString& text) { typed << text; });
    ASSERT_TRUE(model.usingCloud().get()) << model.statusMessage().get().value_or("").toStdString();
    ASSERT_TRUE(eventually([&] { return !stream.connections().isEmpty(); }));
    ASSERT_TRUE(eventually([&] {
        return stream.last().socket &&
               stream.last().socket->state() == QAbstractSocket::ConnectedState;
    }));

    stream.sendTranscript("hello", false);
    ASSERT_TRUE(eventually([&] { return model.partialText().get() == "hello"; }));
    stream.sendTranscript("hello world", true, true);
    ASSERT_TRUE(eventually([&] { return !typed.isEmpty(); }));
    EXPECT_EQ(typed, QStringList{"hello world"});

    model.toggle([](const QString&) {});
    EXPECT_EQ(model.statusMessage().get(), "Finishing\u2026");
    ASSERT_TRUE(eventually([&] { return !model.usingCloud().get(); }));
    EXPECT_EQ(typed.size(), 1);
    dictation::DictationDiagnosticLog::waitForPendingWrites();
    dictation::DictationDiagnosticLog::setLogsDirectoryOverride(std::nullopt);
}

} // namespace
} // namespace pelicarte
