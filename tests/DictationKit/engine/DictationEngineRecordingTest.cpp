/*
 * Checks how a recording starts, stops, fails and times out, with a scripted backend for the
 * speech service and a manual clock for time. A test starts through the shortcut, the menu or the
 * cloud helper, plays the backend's part by calling its stored callbacks, and reads the engine's
 * flags, status text and log. After a stop the engine stays in its transcribing state until the
 * backend completes or fails, a watchdog fires or the menu clears it, so backendCompletes usually
 * stands between two recordings.
 */
#include "DictationKit/engine/EngineHarness.h"

namespace dictation::testing {
namespace {

class DictationEngineRecordingTest : public EngineTest {
protected:
    void press() {
        engine->handleHotkeyPressed();
        settleEvents();
    }
    // Goes through the monitor's own callback, while press calls the engine directly. Toggle mode
    // gets releases too and must ignore them.
    void release() {
        engine->hotkeyMonitor().onReleased();
        settleEvents();
    }
};

TEST_F(DictationEngineRecordingTest, ToggleModeStartsAndStopsOnPresses) {
    make();
    press();
    ASSERT_TRUE(engine->isRecording());
    EXPECT_TRUE(engine->statusMessage().endsWith("Tap the shortcut again to stop."));
    release();
    EXPECT_TRUE(engine->isRecording());
    press();
    EXPECT_FALSE(engine->isRecording());
    EXPECT_TRUE(engine->isTranscribing());
    EXPECT_EQ(engine->statusMessage(), "Finishing up…");
    EXPECT_EQ(backend->stops, 1);
}

TEST_F(DictationEngineRecordingTest, HoldModeStopsOnReleaseOfItsOwnRecordingOnly) {
    // Stored before make, because the engine takes its settings when it is built.
    preferences->setHotkeyHoldMode(true);
    make();
    press();
    ASSERT_TRUE(engine->isRecording());
    EXPECT_TRUE(engine->statusMessage().endsWith("Release the shortcut to stop."));
    // A repeated press while the key is held must not end the recording.
    press();
    EXPECT_TRUE(engine->isRecording());
    release();
    EXPECT_TRUE(engine->isTranscribing());
    backendCompletes();

    // This recording belongs to the menu, so letting go of the shortcut must not stop it, even in
    // hold mode.
    engine->toggleMenuRecording();
    settleEvents();
    ASSERT_TRUE(engine->isRecording());
    EXPECT_TRUE(engine->statusMessage().endsWith("Click Stop when done."));
    release();
    EXPECT_TRUE(engine->isRecording());
}

TEST_F(DictationEngineRecordingTest, RefusedPermissionsShowTheirSentence) {
    make();
    // The engine asks through callbacks that read these fields at each call, so flipping one after
    // make takes effect at the next start.
    microphone = false;
    engine->startRecording(DictationTrigger::menu);
    settleEvents();
    EXPECT_EQ(engine->statusMessage(), "Microphone access is required to dictate.");
    microphone = true;
    speechModel = false;
    engine->startRecording(DictationTrigger::menu);
    settleEvents();
    EXPECT_EQ(engine->statusMessage(),
              "Speech recognition access is required for on-device dictation.");
    // A start refused for lack of permission opens no session, unlike a backend that fails while
    // starting, which leaves a session_start entry.
    EXPECT_TRUE(logged("session_start").isEmpty());
    // The cloud path needs no speech model.
    startCloud();
}

TEST_F(DictationEngineRecordingTest, AFailedBackendStartLeavesTheEngineIdle) {
    make();
    // Copied into the next backend made, whose start then throws it.
    startFailure = DomainError{"Dictation", -2, "The speech service is unreachable."};
    engine->startRecording(DictationTrigger::menu);
    settleEvents();
    EXPECT_FALSE(engine->isRecording());
    EXPECT_EQ(engine->statusMessage(), "The speech service is unreachable.");
    EXPECT_EQ(logged("session_start").size(), 1);
    // Without the reset the next backend would fail as well; the start that follows proves the
    // engine can be used again.
    startFailure.reset();
    startRecording();
}

TEST_F(DictationEngineRecordingTest, StopWatchdogEndsAFinishThatNeverEnds) {
    make();
    startRecording();
    engine->stopRecording();
    // The limit lies between the two checks: at 4.9 s the finish is still pending, at 5.1 s it has
    // been ended without any word from the backend.
    clock->advance(4.9);
    EXPECT_TRUE(engine->isTranscribing());
    clock->advance(0.2);
    EXPECT_FALSE(engine->isTranscribing());
    EXPECT_EQ(logged("session_end").size(), 1);
    // A backend that reports later is no longer the engine's: its report changes nothing.
    backend->callbacks.onError(DomainError{"Dictation", -1, "late"});
    settleEvents();
    EXPECT_NE(engine->statusMessage(), "late");
}

// Counted from the first stop, its watchdog is due at about 5 s. The second stop comes at 4 s, so
// its own is due at about 9 s. The clock reads 5.5 s at the first check, where the old watchdog
// must not end the new finish, and 9.5 s at the last.
TEST_F(DictationEngineRecordingTest, OnlyTheLatestStopsWatchdogActs) {
    make();
    startRecording();
    engine->stopRecording();
    clock->advance(1);
    backendCompletes();
    startRecording();
    clock->advance(3);
    engine->stopRecording();
    // The first watchdog falls due now, the second one 2 s later.
    clock->advance(1.5);
    EXPECT_TRUE(engine->isTranscribing());
    clock->advance(4);
    EXPECT_FALSE(engine->isTranscribing());
}

TEST_F(DictationEngineRecordingTest, MenuClearsAStuckFinish) {
    make();
    startRecording(DictationTrigger::hotkey);
    engine->stopRecording();
    // During a pending finish the shortcut neither starts a recording nor clears the state; the
    // count of sessions stays at one.
    press();
    EXPECT_FALSE(engine->isRecording());
    EXPECT_EQ(logged("session_start").size(), 1);
    // The menu does both in one click: it closes the stuck session with an error entry and then
    // starts a new one.
    engine->toggleMenuRecording();
    settleEvents();
    ASSERT_TRUE(engine->isRecording());
    const QJsonObject end = logged("session_end").last();
    EXPECT_TRUE(end.value("had_error").toBool());
    EXPECT_EQ(end.value("error").toString(), "force-cleared stuck Finishing up state");
    EXPECT_EQ(logged("session_start").last().value("trigger").toString(), "menu");
}

TEST_F(DictationEngineRecordingTest, BackendStatusIsShownAndLogged) {
    make();
    startCloud();
    backend->onStatus({.kind = LiveBackendStatus::Kind::reconnecting,
                       .attempt = 2,
                       .maxAttempts = 12,
                       .message = "Reconnecting to the speech service…"});
    settleEvents();
    EXPECT_EQ(engine->statusMessage(), "Reconnecting to the speech service…");
    // The logged kind carries the attempt counts while reconnecting, but is the bare name once
    // reconnected.
    EXPECT_EQ(logged("backend_status").last().value("kind").toString(),
              "reconnecting(attempt: 2, maxAttempts: 12)");
    backend->onStatus({.kind = LiveBackendStatus::Kind::reconnected, .message = "Back"});
    settleEvents();
    EXPECT_EQ(logged("backend_status").last().value("kind").toString(), "reconnected");
}

TEST_F(DictationEngineRecordingTest, DiagnosticsAndChunksArriveThroughTheBackend) {
    make();
    startCloud();
    backend->callbacks.onDiagnostic({.peakLevel = 0.5f, .sentBytes = 3200});
    backend->callbacks.onChunk({.text = "Hello", .isFinal = true, .speechFinal = true});
    settleEvents();
    EXPECT_EQ(engine->audioDiagnostic(), (LiveAudioDiagnostic{0.5f, 3200}));
    EXPECT_EQ(typer.field, "Hello");
    engine->stopRecording();
    // The level is cleared by the stop itself, before any queued event runs.
    EXPECT_EQ(engine->audioDiagnostic(), std::nullopt);
    // A final that comes while the stream finishes is still typed.
    backend->callbacks.onChunk({.text = "again", .isFinal = true, .speechFinal = true});
    settleEvents();
    EXPECT_EQ(typer.field, "Hello again");
    backendCompletes();
    EXPECT_EQ(engine->statusMessage(), "Done — typed your dictation into the active app.");
}

TEST_F(DictationEngineRecordingTest, SessionEndTexts) {
    make();
    startRecording();
    engine->stopRecording();
    backendCompletes();
    EXPECT_EQ(engine->statusMessage(), "No speech detected — try again.");
    // The missing permission now decides the text, although nothing was spoken in this session
    // either.
    trusted = false;
    startRecording();
    engine->stopRecording();
    backendCompletes();
    EXPECT_EQ(engine->statusMessage(),
              "No text inserted. Typing into other apps needs an X11 session with the XTest "
              "extension.");
    startRecording();
    // Typing is still not permitted here, yet the backend's own error sentence takes precedence.
    backend->callbacks.onError(DomainError{"Dictation", -3, "The connection dropped."});
    settleEvents();
    EXPECT_EQ(engine->statusMessage(), "The connection dropped.");
    EXPECT_TRUE(logged("session_end").last().value("had_error").toBool());
}

TEST_F(DictationEngineRecordingTest, StayingInTheTargetKeepsTheRecordingForAnHour) {
    make();
    // Same pid as the target. The default limit of 15 minutes passes four times within the hour,
    // but silence does not count against a user who stays in the target.
    frontmostPid = 4242;
    startRecording();
    clock->advance(3600);
    EXPECT_TRUE(engine->isRecording());
    EXPECT_TRUE(logged("target_released").isEmpty());
    EXPECT_TRUE(logged("inactivity_stop").isEmpty());
}

TEST_F(DictationEngineRecordingTest, ReleasesTheTargetAfterSilenceElsewhere) {
    const struct {
        bool returnPressed;
        double releasedBy;
    } cases[] = {{false, 60}, {true, 30}};
    for (const auto& c : cases) {
        make();
        // Any pid other than the target's 4242 counts as being elsewhere.
        frontmostPid = 777;
        startCloud();
        if (c.returnPressed) {
            // Calls what the engine handed to its Return key monitor, which exists only after the
            // engine has been made.
            pressReturnKey();
            settleEvents();
        }
        clock->advance(c.releasedBy - 5);
        EXPECT_TRUE(logged("target_released").isEmpty()) << c.releasedBy;
        clock->advance(5);
        ASSERT_EQ(logged("target_released").size(), 1) << c.releasedBy;
        EXPECT_EQ(logged("target_released").first().value("after_newline").toBool(),
                  c.returnPressed);
        // The next words re-aim at the application now in front.
        frontmost = application(777, "org.example.Mail");
        final("Hello");
        EXPECT_EQ(logged("segment_reaim").last().value("target_app").toString(),
                  "org.example.Mail");
        EXPECT_EQ(typer.targets.last(), frontmost);
        EXPECT_EQ(typer.log.last(), "type(Hello)");
        // The engine goes first so that it logs nothing more, then the pending writes finish, and
        // only then is the folder removed. In another order, entries of this case could be counted
        // in the next.
        engine.reset();
        DictationDiagnosticLog::waitForPendingWrites();
        QDir(home.path() + "/logs").removeRecursively();
        frontmost = application(4242, "org.example.Editor");
    }
}

TEST_F(DictationEngineRecordingTest, InactivityStopsTheRecording) {
    preferences->setInactivityTimeoutMinutes(2);
    make();
    frontmostPid = 777;
    startRecording();
    // 115 s is just short of the two minutes; five more reach them exactly.
    clock->advance(115);
    EXPECT_TRUE(engine->isRecording());
    clock->advance(5);
    EXPECT_TRUE(engine->isTranscribing());
    backendCompletes();
    // The reason for the stop outlives the finish: it is shown in place of the text for a session
    // without speech.
    EXPECT_EQ(engine->statusMessage(),
              "Stopped after 2 min of silence. Tap your shortcut to dictate again.");
    EXPECT_EQ(logged("inactivity_stop").first().value("minutes").toInt(), 2);
}

TEST_F(DictationEngineRecordingTest, InactivityComesBeforeTheRelease) {
    preferences->setInactivityTimeoutMinutes(1);
    make();
    frontmostPid = 777;
    startRecording();
    // Both limits fall due at 60 s. The stop must win, with no release logged before it.
    clock->advance(60);
    EXPECT_TRUE(engine->isTranscribing());
    EXPECT_TRUE(logged("target_released").isEmpty());
}

TEST_F(DictationEngineRecordingTest, NoInactivityStopWhenSwitchedOff) {
    // Zero turns the stop off but not the release of the target, which happens once in the whole
    // hour and is not repeated.
    preferences->setInactivityTimeoutMinutes(0);
    make();
    frontmostPid = 777;
    startRecording();
    clock->advance(3600);
    EXPECT_TRUE(engine->isRecording());
    EXPECT_EQ(logged("target_released").size(), 1);
}

TEST_F(DictationEngineRecordingTest, TheEngineGoneSilencesItsBackend) {
    make();
    startCloud();
    // Keeps the backend and its callbacks alive beyond the engine, so the late chunk reaches a
    // callback whose engine is gone. It must be dropped without touching the engine.
    auto held = backend;
    engine.reset();
    held->callbacks.onChunk({.text = "Hello", .isFinal = true, .speechFinal = true});
    settleEvents();
    EXPECT_TRUE(typer.log.isEmpty());
}

} // namespace
} // namespace dictation::testing
