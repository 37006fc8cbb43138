/*
 * Checks the values the engine publishes: how they start from stored preferences, how setters
 * limit and save them, and how they announce changes. Preferences set before make show what the
 * engine reads when it is built; calls after make show what a setter does to the engine and the
 * store. Some settings reach further, into the log files on disk, a running pause or the
 * registered shortcut, and those effects are checked as well.
 */
#include "DictationKit/engine/EngineHarness.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

namespace dictation::testing {
namespace {

class DictationEngineStateTest : public EngineTest {};

TEST_F(DictationEngineStateTest, StartsFromTheStoredSettings) {
    preferences->setHudHidden(true);
    preferences->setHotkeyHoldMode(true);
    preferences->setLogRetention(DictationLogRetention::long_);
    preferences->setVoiceCommandsEnabled(false);
    preferences->setPolishEnabled(true);
    preferences->setInactivityTimeoutMinutes(90);
    make();
    EXPECT_EQ(engine->statusMessage(), "Ready to dictate");
    EXPECT_TRUE(engine->hudHidden());
    EXPECT_TRUE(engine->hotkeyHoldMode());
    EXPECT_EQ(engine->logRetention(), DictationLogRetention::long_);
    EXPECT_TRUE(engine->diagnosticLoggingEnabled());
    EXPECT_FALSE(engine->voiceCommandsEnabled());
    EXPECT_TRUE(engine->polishEnabled());
    // The stored minutes are taken as they are; only the setter clamps.
    EXPECT_EQ(engine->inactivityTimeoutMinutes(), 90);
    // Long retention stands for 72 hours. The override is shared by the whole process, so the
    // fixture's TearDown clears it.
    EXPECT_EQ(DictationDiagnosticLog::retentionHoursOverride(), 72);
}

TEST_F(DictationEngineStateTest, DefaultsWithNothingStored) {
    make();
    EXPECT_FALSE(engine->hudHidden());
    EXPECT_FALSE(engine->hotkeyHoldMode());
    EXPECT_TRUE(engine->voiceCommandsEnabled());
    EXPECT_FALSE(engine->polishEnabled());
    EXPECT_EQ(engine->inactivityTimeoutMinutes(), 15);
    EXPECT_EQ(engine->inactivityTimeoutSeconds(), 900);
}

TEST_F(DictationEngineStateTest, InactivityMinutesAreClampedAndStored) {
    make();
    // Minutes are held within 0 to 60 and the seconds follow from the kept value: 90 becomes 60
    // minutes, or 3600 s, and -5 becomes 0. The engine and the store must agree on the result.
    const struct {
        int given;
        int kept;
        double seconds;
    } cases[] = {{-5, 0, 0}, {90, 60, 3600}, {60, 60, 3600}, {1, 1, 60}, {0, 0, 0}};
    for (const auto& c : cases) {
        engine->setInactivityTimeoutMinutes(c.given);
        EXPECT_EQ(engine->inactivityTimeoutMinutes(), c.kept) << c.given;
        EXPECT_EQ(preferences->inactivityTimeoutMinutes(), c.kept) << c.given;
        EXPECT_EQ(engine->inactivityTimeoutSeconds(), c.seconds) << c.given;
    }
}

TEST_F(DictationEngineStateTest, MenuBarSymbols) {
    make();
    EXPECT_EQ(engine->menuBarSymbolName(), "mic.circle");
    EXPECT_FALSE(engine->menuBarRecordingActive());
    startRecording();
    EXPECT_EQ(engine->menuBarSymbolName(), "waveform.circle.fill");
    engine->stopRecording();
    EXPECT_EQ(engine->menuBarSymbolName(), "hourglass.circle.fill");
    // A pending finish still counts as active, although the engine no longer records.
    EXPECT_TRUE(engine->menuBarRecordingActive());
    // Ends the finish, so that the meeting starts from an idle engine.
    backendCompletes();
    engine->startMeetingRecording(home.path() + "/m.md", std::nullopt, false);
    settleEvents();
    // Stops the dictation alone; the meeting goes on without it.
    engine->stopRecording();
    backendCompletes();
    // Only the meeting runs now.
    EXPECT_EQ(engine->menuBarSymbolName(), "mic.circle");
    EXPECT_TRUE(engine->menuBarRecordingActive());
    engine->stopMeetingRecording();
}

TEST_F(DictationEngineStateTest, RetentionAndTheLoggingSwitchFollowEachOther) {
    make();
    engine->setLogRetention(DictationLogRetention::long_);
    // The switch knows only on and off: turning it on selects short retention, even when long was
    // set before.
    engine->setDiagnosticLoggingEnabled(true);
    EXPECT_EQ(engine->logRetention(), DictationLogRetention::short_);

    DictationDiagnosticLog::log("before_off");
    // The entry must be on disk before logging is turned off; otherwise the empty folder below
    // would not prove that files are deleted.
    DictationDiagnosticLog::waitForPendingWrites();
    QSignalSpy spy(engine.get(), &DictationEngine::diagnosticLoggingEnabledChanged);
    engine->setLogRetention(DictationLogRetention::off);
    EXPECT_FALSE(engine->diagnosticLoggingEnabled());
    ASSERT_EQ(spy.size(), 1);
    // The signal carries the new value.
    EXPECT_FALSE(spy.first().first().toBool());
    EXPECT_TRUE(QDir(home.path() + "/logs").entryList({"dictation-*.jsonl"}).isEmpty());
}

TEST_F(DictationEngineStateTest, SwitchingVoiceCommandsOffLeavesAPause) {
    make();
    startCloud();
    // Taken as a command, not as text to type.
    final("pause transcription");
    ASSERT_TRUE(engine->isPaused());
    // Turning commands off ends the pause they caused and saves the setting.
    engine->setVoiceCommandsEnabled(false);
    EXPECT_FALSE(engine->isPaused());
    EXPECT_EQ(engine->statusMessage(), "Resumed — listening.");
    EXPECT_FALSE(preferences->voiceCommandsEnabled());

    const QString status = engine->statusMessage();
    // Repeated with no pause left to end, the call must leave the status as it is.
    engine->setVoiceCommandsEnabled(false);
    EXPECT_EQ(engine->statusMessage(), status);
}

TEST_F(DictationEngineStateTest, UpdatingTheShortcutRegistersExactlyIt) {
    make(false);
    EXPECT_TRUE(registeredHotkeys.isEmpty());
    HotkeyOption option = HotkeyOption::allCases().last();
    // A title that differs from the stored one shows that the status text comes from the option
    // passed in, while the preferences are compared by id.
    option.title = "Command + Shift + R";
    engine->updateHotkey(option);
    EXPECT_EQ(engine->statusMessage(), "Shortcut updated to Command + Shift + R");
    // The fake monitor keeps only its current registration, so an equal list means this shortcut
    // and no other.
    EXPECT_EQ(registeredHotkeys, QList{option});
    EXPECT_EQ(preferences->selectedHotkey().id, option.id);
}

TEST_F(DictationEngineStateTest, RegistersTheStoredShortcutWhenAsked) {
    make(true);
    EXPECT_EQ(registeredHotkeys, QList{preferences->selectedHotkey()});
}

TEST_F(DictationEngineStateTest, ReplacingTheCloudProviderSwitchesTheNextRecording) {
    make();
    startRecording();
    engine->stopRecording();
    backendCompletes();
    EXPECT_EQ(logged("session_start").last().value("mode").toString(), "local");
    // The session provider is set only now. The engine consults it when a recording starts, so the
    // same engine changes from local to cloud.
    startCloud();
    EXPECT_EQ(logged("session_start").last().value("mode").toString(), "cloud");
}

TEST_F(DictationEngineStateTest, EveryPublishedValueAnnouncesItsChange) {
    make();
    QSignalSpy status(engine.get(), &DictationEngine::statusMessageChanged);
    QSignalSpy recording(engine.get(), &DictationEngine::isRecordingChanged);
    QSignalSpy hud(engine.get(), &DictationEngine::hudHiddenChanged);
    startRecording();
    engine->setHUDHidden(true);
    // A start may change the status more than once, but each of the two flags changes exactly
    // once.
    EXPECT_GE(status.size(), 1);
    EXPECT_EQ(recording.size(), 1);
    EXPECT_EQ(hud.size(), 1);
    // The value can also be read by name through Qt's property system.
    EXPECT_TRUE(engine->property("isRecording").toBool());
    EXPECT_TRUE(preferences->hudHidden());
}

} // namespace
} // namespace dictation::testing
