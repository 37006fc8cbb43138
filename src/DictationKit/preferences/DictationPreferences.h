#pragma once

#include "DictationKit/commands/VoiceCommandPhrases.h"
#include "DictationKit/hotkey/HotkeyOption.h"
#include "DictationKit/preferences/DictationLogRetention.h"
#include "DictationKit/preferences/DictationPolishMode.h"

#include <QByteArray>
#include <QSettings>
#include <QString>

namespace dictation {

// The dictation engine's settings, in the host's settings under the host's key prefix. Every read
// goes to the settings; nothing is cached.
class DictationPreferences {
public:
    static constexpr int defaultInactivityTimeoutMinutes = 15;

    // The prefix is used as it is; each key adds ".name".
    DictationPreferences(QString keyPrefix, QSettings& settings);

    // The stored shortcut, with its stored title, while its id is one the menu offers; else the
    // default one.
    HotkeyOption selectedHotkey() const;
    // Kept as the option's JSON bytes.
    void setSelectedHotkey(const HotkeyOption& option);

    bool hudHidden() const;
    void setHudHidden(bool hidden);
    bool hotkeyHoldMode() const;
    void setHotkeyHoldMode(bool hold);
    // Without a stored retention, the diagnostics log's own on/off flag decides.
    DictationLogRetention logRetention() const;
    // Also switches the diagnostics log and sets its retention.
    void setLogRetention(DictationLogRetention retention);
    bool diagnosticLoggingEnabled() const;
    void setDiagnosticLoggingEnabled(bool enabled);
    DictationPolishMode polishMode() const;
    void setPolishMode(DictationPolishMode mode);
    bool voiceCommandsEnabled() const;
    void setVoiceCommandsEnabled(bool enabled);
    VoiceCommandPhrases voiceCommandPhrases() const;
    void setVoiceCommandPhrases(const VoiceCommandPhrases& phrases);
    bool polishEnabled() const;
    void setPolishEnabled(bool enabled);
    // A stored integer, 0 and negatives included; anything else reads as 15.
    int inactivityTimeoutMinutes() const;
    void setInactivityTimeoutMinutes(int minutes);

    const QString hotkeyKey;
    const QString hudHiddenKey;
    const QString hotkeyHoldModeKey;
    const QString logRetentionKey;
    const QString polishModeKey;
    const QString voiceCommandsEnabledKey;
    const QString voiceCommandPressReturnKey;
    const QString voiceCommandDeleteWordKey;
    const QString voiceCommandDeleteSentenceKey;
    const QString polishEnabledKey;
    const QString inactivityTimeoutMinutesKey;

private:
    QString stringOr(const QString& key, const QString& fallback) const;

    QSettings& defaults_;
};

} // namespace dictation
