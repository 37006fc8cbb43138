#include "DictationKit/preferences/DictationPreferences.h"

#include "DictationKit/log/DictationDiagnosticLog.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dictation;

namespace {

// The host's settings in a file of their own; the application's settings (the diagnostics
// log's flag) in a private folder.
class DictationPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
        DictationDiagnosticLog::setRetentionHoursOverride(std::nullopt);
    }
    void TearDown() override {
        QSettings().remove(DictationDiagnosticLog::enabledDefaultsKey);
        QSettings(QStringLiteral("Pelicarte"), QStringLiteral("Pelicarte"))
            .remove(DictationDiagnosticLog::enabledDefaultsKey);
        DictationDiagnosticLog::setRetentionHoursOverride(std::nullopt);
    }

    static QByteArray option(const QString& id, const QString& title) {
        return QStringLiteral(
                   R"({"id":"%1","title":"%2","keyCode":100,"modifiers":12,"isDefault":false})")
            .arg(id, title)
            .toUtf8();
    }

    QTemporaryDir home;
    QSettings host{home.filePath("host.ini"), QSettings::IniFormat};
    DictationPreferences preferences{"x", host};
};

} // namespace

TEST_F(DictationPreferencesTest, ReadsDefaultsFromAnEmptyDomain) {
    EXPECT_EQ(preferences.selectedHotkey(), HotkeyOption::defaultOption());
    EXPECT_EQ(preferences.selectedHotkey().id, "command-shift-r");
    EXPECT_FALSE(preferences.hudHidden());
    EXPECT_FALSE(preferences.hotkeyHoldMode());
    EXPECT_FALSE(preferences.polishEnabled());
    EXPECT_TRUE(preferences.voiceCommandsEnabled());
    EXPECT_EQ(preferences.voiceCommandPhrases(), VoiceCommandPhrases::defaults());
    EXPECT_EQ(preferences.voiceCommandPhrases().pressReturn, "send");
    EXPECT_EQ(preferences.inactivityTimeoutMinutes(), 15);
    EXPECT_EQ(preferences.polishMode(), DictationPolishMode::off);
    EXPECT_EQ(preferences.logRetention(), DictationLogRetention::short_);
    EXPECT_TRUE(host.allKeys().isEmpty());
}

TEST_F(DictationPreferencesTest, WritesElevenKeysUnderThePrefix) {
    preferences.setSelectedHotkey(HotkeyOption::withId("control-option-d"));
    preferences.setHudHidden(true);
    preferences.setHotkeyHoldMode(true);
    preferences.setLogRetention(DictationLogRetention::short_);
    preferences.setPolishMode(DictationPolishMode::cloud);
    preferences.setVoiceCommandsEnabled(false);
    preferences.setVoiceCommandPhrases({"go", "undo word", "undo sentence"});
    preferences.setPolishEnabled(true);
    preferences.setInactivityTimeoutMinutes(0);
    QStringList keys = host.allKeys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"x.hotkey", "x.hotkeyHoldMode", "x.hudHidden",
                                 "x.inactivityTimeoutMinutes", "x.logRetention", "x.polishEnabled",
                                 "x.polishMode", "x.voiceCommands.deleteSentence",
                                 "x.voiceCommands.deleteWord", "x.voiceCommands.pressReturn",
                                 "x.voiceCommandsEnabled"}));
    EXPECT_TRUE(preferences.hudHidden());
    EXPECT_EQ(preferences.polishMode(), DictationPolishMode::cloud);
    EXPECT_EQ(preferences.voiceCommandPhrases(),
              (VoiceCommandPhrases{"go", "undo word", "undo sentence"}));
    EXPECT_EQ(preferences.inactivityTimeoutMinutes(), 0);
    // A second instance over the same settings sees the same values.
    EXPECT_FALSE(DictationPreferences("x", host).voiceCommandsEnabled());
    host.remove("x.voiceCommandsEnabled");
    EXPECT_TRUE(preferences.voiceCommandsEnabled());
}

TEST_F(DictationPreferencesTest, ValuesOfTheWrongKindReadAsDefaults) {
    for (const char* text : {"twenty", "2.5", ""}) {
        host.setValue("x.inactivityTimeoutMinutes", QString::fromLatin1(text));
        EXPECT_EQ(preferences.inactivityTimeoutMinutes(), 15) << text;
    }
    host.setValue("x.inactivityTimeoutMinutes", -5);
    EXPECT_EQ(preferences.inactivityTimeoutMinutes(), -5);
    host.setValue("x.polishMode", QStringLiteral("ondevice"));
    EXPECT_EQ(preferences.polishMode(), DictationPolishMode::off);
    host.setValue("x.polishMode", QStringLiteral("onDevice"));
    EXPECT_EQ(preferences.polishMode(), DictationPolishMode::onDevice);
    EXPECT_EQ(polishModeFromRawValue("ondevice"), std::nullopt);
}

TEST_F(DictationPreferencesTest, KeepsAStoredShortcutOnlyWhenItsIdIsOffered) {
    host.setValue("x.hotkey", option("control-option-d", "My dictation key"));
    const HotkeyOption renamed = preferences.selectedHotkey();
    EXPECT_EQ(renamed.id, "control-option-d");
    EXPECT_EQ(renamed.title, "My dictation key");
    EXPECT_EQ(renamed.keyCode, 100u);

    for (const QByteArray& stored : {option("f13", "F13"), QByteArray("not json")}) {
        host.setValue("x.hotkey", stored);
        EXPECT_EQ(preferences.selectedHotkey(), HotkeyOption::defaultOption()) << stored.data();
    }
    host.setValue("x.hotkey", QStringLiteral("text, not data"));
    EXPECT_EQ(preferences.selectedHotkey(), HotkeyOption::defaultOption());

    preferences.setSelectedHotkey(renamed);
    EXPECT_EQ(preferences.selectedHotkey(), renamed);
}

TEST_F(DictationPreferencesTest, RetentionDrivesTheDiagnosticsLog) {
    host.setValue("x.logRetention", QStringLiteral("medium"));
    EXPECT_EQ(preferences.logRetention(), DictationLogRetention::short_);
    DictationDiagnosticLog::setEnabled(false);
    EXPECT_EQ(preferences.logRetention(), DictationLogRetention::off);

    preferences.setLogRetention(DictationLogRetention::long_);
    EXPECT_EQ(host.value("x.logRetention"), "long");
    EXPECT_TRUE(DictationDiagnosticLog::isEnabled());
    EXPECT_EQ(DictationDiagnosticLog::retentionHoursOverride(), 72);
    EXPECT_TRUE(preferences.diagnosticLoggingEnabled());

    preferences.setDiagnosticLoggingEnabled(false);
    EXPECT_EQ(host.value("x.logRetention"), "off");
    EXPECT_FALSE(DictationDiagnosticLog::isEnabled());
    EXPECT_EQ(DictationDiagnosticLog::retentionHoursOverride(), 0);
    preferences.setDiagnosticLoggingEnabled(true);
    EXPECT_EQ(preferences.logRetention(), DictationLogRetention::short_);
    EXPECT_EQ(DictationDiagnosticLog::retentionHoursOverride(), 24);
}

TEST(DictationLogRetention, HasItsNamesAndHours) {
    EXPECT_EQ(displayName(DictationLogRetention::long_), "Last 3 days");
    EXPECT_EQ(retentionHours(DictationLogRetention::short_), 24);
    EXPECT_EQ(logRetentionFromRawValue("Long"), std::nullopt);
    EXPECT_EQ(displayName(DictationPolishMode::cloud), "Cloud (fastest)");
}

TEST_F(DictationPreferencesTest, TheTimeoutSurvivesARestart) {
    preferences.setInactivityTimeoutMinutes(20);
    host.sync();
    // A copy under another name, as this process keeps what it read of a file it has open.
    ASSERT_TRUE(QFile::copy(home.filePath("host.ini"), home.filePath("restarted.ini")));
    QSettings reopened(home.filePath("restarted.ini"), QSettings::IniFormat);
    EXPECT_EQ(DictationPreferences("x", reopened).inactivityTimeoutMinutes(), 20);
}
