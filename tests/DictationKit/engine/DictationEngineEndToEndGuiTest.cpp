#include "../desktop/TypingTargetProcess.h"
#include "DictationKit/cloud/CloudLiveDictationService.h"
#include "DictationKit/cloud/CloudStreamHarness.h"
#include "DictationKit/desktop/FrontmostAppTracker.h"
#include "DictationKit/desktop/KeystrokeTyper.h"
#include "DictationKit/engine/DictationEngine.h"
#include "DictationKit/engine/EngineFakes.h"
#include "DictationKit/local/PocketsphinxTestData.h"
#include "DictationKit/preferences/DictationPreferences.h"
#include "fakes/FakeSpeechStream.h"
#include "support/PulseAudioServer.h"
#include "support/WindowManagerSuite.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dictation::testing {
namespace {

// The whole road on a real desktop: openbox, the typing target in its own process, the global
// shortcut pressed through xdotool, the typer on XTest, the tracker, and the cloud stand-in or
// on-device recognition of a recording played into a private PulseAudio server.
class DictationEngineEndToEndGuiTest : public pelicarte::testing::WindowManagerSuite {
protected:
    static void SetUpTestSuite() {
        // Qt Multimedia keeps its first sound server: point it at the private one first.
        ASSERT_TRUE(pelicarte::testing::PulseAudioServer::shared().isReady());
        WindowManagerSuite::SetUpTestSuite();
    }

    void SetUp() override {
        // setPath affects only QSettings objects created later. The settings member is already
        // open at this point, but it names its own file in the same directory.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
        DictationDiagnosticLog::setLogsDirectoryOverride(home.path() + "/logs");
        ASSERT_TRUE(target.waitUntilReady());
        ASSERT_TRUE(trackerSeesActivated(target));
    }
    void TearDown() override {
        // The engine goes first so that it logs nothing more. The pending writes then finish while
        // the override still points at the temporary directory, which is removed later with the
        // fixture.
        engine.reset();
        DictationDiagnosticLog::waitForPendingWrites();
        DictationDiagnosticLog::setRetentionHoursOverride(std::nullopt);
        DictationDiagnosticLog::setLogsDirectoryOverride(std::nullopt);
    }

    // The cloud stand-in answers with scripted transcripts: no microphone needed.
    void makeCloud();
    void make(DictationEngine::Environment env) {
        engine = std::make_unique<DictationEngine>(preferences, typer, tracker, announcer, true,
                                                   std::move(env));
    }
    // Activates the program and waits until the tracker has noticed.
    bool trackerSeesActivated(TypingTargetProcess& program) {
        return program.activate() && eventually([&] {
                   // There may be no such application yet, so the result is tested before its
                   // window is compared.
                   const auto app = tracker.lastNonSelfApp();
                   return app && app->window == program.window();
               });
    }
    static bool pressShortcut() {
        // Success means just that xdotool sent the keys; callers still have to wait for the engine
        // to react.
        return QProcess::execute("xdotool", {"key", "super+shift+r"}) == 0;
    }
    bool statusBecomes(const QString& wanted, int milliseconds = 10'000) {
        return eventually([&] { return engine->statusMessage() == wanted; }, milliseconds);
    }

    // Members are built in the order declared and destroyed in reverse: settings needs the path of
    // home, and preferences needs settings, so home must come first.
    QTemporaryDir home;
    pelicarte::testing::FakeSpeechStream stream;
    QSettings settings{home.path() + "/settings.ini", QSettings::IniFormat};
    DictationPreferences preferences{"e2e", settings};
    TypingTargetProcess target;
    KeystrokeTyper typer;
    FrontmostAppTracker tracker;
    SilentAnnouncer announcer;
    std::unique_ptr<DictationEngine> engine;

};

TEST_F(DictationEngineEndToEndGuiTest, CloudDictationTypesIntoTheActiveApplication) {
    makeCloud();

    ASSERT_TRUE(pressShortcut());
    ASSERT_TRUE(eventually([&] { return engine->isRecording(); }));
    EXPECT_TRUE(engine->statusMessage().endsWith("Tap the shortcut again to stop."));
    ASSERT_TRUE(eventually([&] { return !stream.connections().isEmpty(); }));
    settle(200);

    stream.sendTranscript("Hello world", true, true);
    ASSERT_TRUE(target.waitForText("Hello world")) << target.text().toStdString();
    stream.sendTranscript("How are you", true, true);
    stream.sendTranscript("send", true, true);
    EXPECT_TRUE(target.waitForText("Hello world How are you\n")) << target.text().toStdString();
    // Shows that the newline came from a real key press and was not typed as text.
    EXPECT_TRUE(target.keys().contains("Return"));

    QStringList statuses;
    // Connected before the shortcut is pressed, as "Finishing up…" may be replaced too quickly for
    // polling to see it.
    QObject::connect(engine.get(), &DictationEngine::statusMessageChanged,
                     [&](const QString& status) { statuses.append(status); });
    ASSERT_TRUE(pressShortcut());
    EXPECT_TRUE(statusBecomes("Done — typed your dictation into the active app."))
        << engine->statusMessage().toStdString();
    EXPECT_EQ(statuses.first(), "Finishing up…");
    EXPECT_EQ(stream.last().textFrames(R"({"type":"stop"})"), 1);
}

TEST_F(DictationEngineEndToEndGuiTest, SwitchingToAnotherProgramByNameTypesThere) {
    TypingTargetProcess notes(TypingTargetProcess::Options{.title = "Field Notes"});
    ASSERT_TRUE(notes.waitUntilReady());
    ASSERT_TRUE(trackerSeesActivated(notes));
    // Both windows become active once, the target last, so dictation starts there while the other
    // program is already running.
    ASSERT_TRUE(trackerSeesActivated(target));
    makeCloud();
    engine->toggleMenuRecording();
    ASSERT_TRUE(eventually([&] { return !stream.connections().isEmpty(); }));
    settle(200);

    stream.sendTranscript("Dear team", true, true);
    ASSERT_TRUE(target.waitForText("Dear team")) << target.text().toStdString();
    stream.sendTranscript("switch to field notes", true, true);
    // The next transcript waits until the tracker has seen the switch; sent earlier, it could
    // still go to the first window.
    ASSERT_TRUE(eventually([&] {
        const auto app = tracker.lastNonSelfApp();
        return app && app->window == notes.window();
    }));
    stream.sendTranscript("Buy milk", true, true);
    // The text starts without a space, as nothing has been typed into this window yet.
    EXPECT_TRUE(notes.waitForText("Buy milk")) << notes.text().toStdString();
    EXPECT_EQ(target.text(), "Dear team");
}

void DictationEngineEndToEndGuiTest::makeCloud() {
    // The stream answers the stop message, which lets the finish come to its end. Without a reply
    // it would hang, as the cloud integration test shows.
    stream.repliesToStop = {R"({"type":"closed"})"};
    DictationEngine::Environment env;
    env.microphoneGranted = [] { return true; };
    env.makeCloudBackend = [](const CloudDictationSession& session,
                              DictationEngine::AudioObserver observer) {
        auto service = std::make_shared<CloudLiveDictationService>(
            CloudLiveDictationService::endpointOf(session),
            CloudLiveDictationService::Environment{std::make_unique<FakeCapture>(), nullptr});
        service->audioObserver = std::move(observer);
        return std::shared_ptr<LiveDictationBackend>(service);
    };
    make(std::move(env));
    engine->cloudSessionProvider = [this] {
        return std::optional(CloudDictationSession::withApiKey("K", stream.url()));
    };
}

TEST_F(DictationEngineEndToEndGuiTest, OnDeviceDictationTypesWhatWasSaid) {
    const auto& pulse = pelicarte::testing::PulseAudioServer::shared();
    // No cloud session is provided, so the engine recognizes speech on the device.
    make({});
    engine->toggleMenuRecording();
    ASSERT_TRUE(eventually([&] { return engine->isRecording(); }))
        << engine->statusMessage().toStdString();
    settle(300);

    QTemporaryDir work;
    const QString played = work.filePath("goforward-48k-stereo.raw");
    // The recording is 16 kHz mono and is turned into 48 kHz stereo. Raw audio has no header, so
    // the rate, channels and sample format given to paplay below must match this output.
    ASSERT_TRUE(pulse.run("sox", {"-t", "raw", "-r", "16000", "-e", "signed", "-b", "16", "-c", "1",
                                  pocketsphinxTestData + "/goforward.raw", "-t", "raw", "-r",
                                  "48000", "-c", "2", played}));
    QProcess player;
    player.setProcessEnvironment(pulse.clientEnvironment());
    player.start("paplay", {"--raw", "--rate=48000", "--channels=2", "--format=s16le",
                            "--device=cap", played});
    ASSERT_TRUE(eventually([&] { return player.state() == QProcess::NotRunning; }, 20'000));
    // Recognition may lag behind the playback, hence the longer limit. The text must arrive before
    // the recording is stopped, so it is typed while listening.
    EXPECT_TRUE(target.waitForText("go forward ten meters", 60'000)) << target.text().toStdString();

    engine->toggleMenuRecording();
    EXPECT_TRUE(statusBecomes("Done — typed your dictation into the active app.", 30'000))
        << engine->statusMessage().toStdString();
}

} // namespace
} // namespace dictation::testing
