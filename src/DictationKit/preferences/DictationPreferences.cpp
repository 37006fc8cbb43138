/*
 * Turns typed settings into QSettings entries and back. The getters read the store on every call
 * and replace a missing or unusable entry with a fallback, so they return a usable value even on
 * first start. The setters write straight through. The log retention is the one setting with a
 * second destination: its setter also updates the diagnostics log, and its getter asks that log
 * when nothing usable is stored.
 */
#include "DictationKit/preferences/DictationPreferences.h"

#include "DictationKit/log/DictationDiagnosticLog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

namespace dictation {
namespace {

// Lists the integer types only, so a stored bool or floating-point number does not pass as a
// number of minutes. Text is left to the caller.
bool isInteger(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

} // namespace

// The keys are built once and are public constants. Changing a suffix makes values stored under
// the old key read as missing. The settings object is held by reference and must outlive this one.
DictationPreferences::DictationPreferences(QString keyPrefix, QSettings& settings)
    : hotkeyKey(keyPrefix + QStringLiteral(".hotkey")),
      hudHiddenKey(keyPrefix + QStringLiteral(".hudHidden")),
      hotkeyHoldModeKey(keyPrefix + QStringLiteral(".hotkeyHoldMode")),
      logRetentionKey(keyPrefix + QStringLiteral(".logRetention")),
      polishModeKey(keyPrefix + QStringLiteral(".polishMode")),
      voiceCommandsEnabledKey(keyPrefix + QStringLiteral(".voiceCommandsEnabled")),
      voiceCommandPressReturnKey(keyPrefix + QStringLiteral(".voiceCommands.pressReturn")),
      voiceCommandDeleteWordKey(keyPrefix + QStringLiteral(".voiceCommands.deleteWord")),
      voiceCommandDeleteSentenceKey(keyPrefix + QStringLiteral(".voiceCommands.deleteSentence")),
      polishEnabledKey(keyPrefix + QStringLiteral(".polishEnabled")),
      inactivityTimeoutMinutesKey(keyPrefix + QStringLiteral(".inactivityTimeoutMinutes")),
      defaults_(settings) {}

// The stored bytes must parse to a JSON object, convert to an option and carry an id found in
// allCases; failing any of these gives the default option. The check compares ids only, and the
// option returned is the stored one, not the entry of the list.
HotkeyOption DictationPreferences::selectedHotkey() const {
    const QVariant stored = defaults_.value(hotkeyKey);
    // A missing key yields an invalid QVariant, which also fails this type test.
    if (stored.typeId() != QMetaType::QByteArray)
        return HotkeyOption::defaultOption();
    const QJsonDocument document = QJsonDocument::fromJson(stored.toByteArray());
    const std::optional<HotkeyOption> option =
        document.isObject() ? HotkeyOption::fromJson(document.object()) : std::nullopt;
    const bool offered =
        option && std::any_of(HotkeyOption::allCases().begin(), HotkeyOption::allCases().end(),
                              [&](const HotkeyOption& each) { return each.id == option->id; });
    return offered ? *option : HotkeyOption::defaultOption();
}

void DictationPreferences::setSelectedHotkey(const HotkeyOption& option) {
    defaults_.setValue(hotkeyKey, QJsonDocument(option.toJson()).toJson(QJsonDocument::Compact));
}

bool DictationPreferences::hudHidden() const {
    // A missing entry is an invalid QVariant, and toBool makes that false. Text such as "true" or
    // "false" from a settings file converts as well.
    return defaults_.value(hudHiddenKey).toBool();
}

void DictationPreferences::setHudHidden(bool hidden) {
    defaults_.setValue(hudHiddenKey, hidden);
}

bool DictationPreferences::hotkeyHoldMode() const {
    return defaults_.value(hotkeyHoldModeKey).toBool();
}

void DictationPreferences::setHotkeyHoldMode(bool hold) {
    defaults_.setValue(hotkeyHoldModeKey, hold);
}

// Text that is no known raw value is treated like a missing entry, so both end at the log's own
// flag. That flag knows only on and off, so on is reported as short_.
DictationLogRetention DictationPreferences::logRetention() const {
    if (const auto stored = logRetentionFromRawValue(stringOr(logRetentionKey, {})))
        return *stored;
    return DictationDiagnosticLog::isEnabled() ? DictationLogRetention::short_
                                               : DictationLogRetention::off;
}

// The stored value and the log's two settings must change together. The hours are passed on for
// off too, so no override from an earlier choice stays behind.
void DictationPreferences::setLogRetention(DictationLogRetention retention) {
    defaults_.setValue(logRetentionKey, rawValue(retention));
    DictationDiagnosticLog::setEnabled(retention != DictationLogRetention::off);
    DictationDiagnosticLog::setRetentionHoursOverride(retentionHours(retention));
}

bool DictationPreferences::diagnosticLoggingEnabled() const {
    return logRetention() != DictationLogRetention::off;
}

// Switching on writes short_ even when long_ was stored, so calling this with true while logging
// is on can shorten the retention.
void DictationPreferences::setDiagnosticLoggingEnabled(bool enabled) {
    setLogRetention(enabled ? DictationLogRetention::short_ : DictationLogRetention::off);
}

DictationPolishMode DictationPreferences::polishMode() const {
    return polishModeFromRawValue(stringOr(polishModeKey, {})).value_or(DictationPolishMode::off);
}

void DictationPreferences::setPolishMode(DictationPolishMode mode) {
    defaults_.setValue(polishModeKey, rawValue(mode));
}

// On by default: only a present entry that converts to false turns the commands off, which is why
// contains is asked first.
bool DictationPreferences::voiceCommandsEnabled() const {
    return !defaults_.contains(voiceCommandsEnabledKey) ||
           defaults_.value(voiceCommandsEnabledKey).toBool();
}

void DictationPreferences::setVoiceCommandsEnabled(bool enabled) {
    defaults_.setValue(voiceCommandsEnabledKey, enabled);
}

// The three phrases fall back one by one, so a missing one does not discard the others. A stored
// empty string counts as a value and is returned as it is.
VoiceCommandPhrases DictationPreferences::voiceCommandPhrases() const {
    const VoiceCommandPhrases fallback = VoiceCommandPhrases::defaults();
    return {stringOr(voiceCommandPressReturnKey, fallback.pressReturn),
            stringOr(voiceCommandDeleteWordKey, fallback.deleteWord),
            stringOr(voiceCommandDeleteSentenceKey, fallback.deleteSentence)};
}

void DictationPreferences::setVoiceCommandPhrases(const VoiceCommandPhrases& phrases) {
    defaults_.setValue(voiceCommandPressReturnKey, phrases.pressReturn);
    defaults_.setValue(voiceCommandDeleteWordKey, phrases.deleteWord);
    defaults_.setValue(voiceCommandDeleteSentenceKey, phrases.deleteSentence);
}

bool DictationPreferences::polishEnabled() const {
    return defaults_.value(polishEnabledKey).toBool();
}

void DictationPreferences::setPolishEnabled(bool enabled) {
    defaults_.setValue(polishEnabledKey, enabled);
}

int DictationPreferences::inactivityTimeoutMinutes() const {
    const QVariant stored = defaults_.value(inactivityTimeoutMinutesKey);
    if (isInteger(stored))
        return stored.toInt();
    // A settings file keeps numbers as text: the integer written before a restart reads back
    // as "20", which must not fall back to the default.
    bool whole = false;
    // Only text sets whole. "20" gives 20, while "1.5", "abc" or a missing entry leaves it false
    // and ends at the default of 15.
    const int minutes =
        stored.typeId() == QMetaType::QString ? stored.toString().toInt(&whole) : 0;
    return whole ? minutes : defaultInactivityTimeoutMinutes;
}

void DictationPreferences::setInactivityTimeoutMinutes(int minutes) {
    defaults_.setValue(inactivityTimeoutMinutesKey, minutes);
}

// Tests the type instead of converting, so a number or bool under the key gives the fallback and
// not its text form.
QString DictationPreferences::stringOr(const QString& key, const QString& fallback) const {
    const QVariant stored = defaults_.value(key);
    return stored.typeId() == QMetaType::QString ? stored.toString() : fallback;
}

} // namespace dictation
