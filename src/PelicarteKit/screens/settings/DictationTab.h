#pragma once

#include "PelicarteKit/screens/settings/SettingsPage.h"

class QLabel;
class QSpinBox;

namespace pelicarte {

class PreferencesAsking;
class PreferencesReading;
class GatewaySessionReading;
class TerminalDictationHotkeyAsking;
class TerminalDictationHotkeyReading;

// The Dictation tab: cloud transcription and whether the account allows it now, the silence
// time-out, and the system-wide shortcut.
class DictationTab final : public SettingsPage {
    Q_OBJECT

public:
    DictationTab(const PreferencesReading& preferences, PreferencesAsking& asking,
                 const GatewaySessionReading& session, const TerminalDictationHotkeyReading& hotkey,
                 TerminalDictationHotkeyAsking& hotkeyAsking, QWidget* parent = nullptr);

    QSpinBox& silenceStepper() const { return *m_stepper; }
    // Raised by each completed sign-in, which has the status line read the account again.
    int statusTick() const { return m_statusTick; }

private:
    QWidget* makeCloudCard();
    QWidget* makeSilenceCard();
    void showStatus();

    const PreferencesReading& m_preferences;
    PreferencesAsking& m_preferencesAsking;
    const GatewaySessionReading& m_session;
    int m_statusTick = 0;
    QLabel* m_statusSymbol = nullptr;
    QLabel* m_statusText = nullptr;
    QSpinBox* m_stepper = nullptr;
};

} // namespace pelicarte
