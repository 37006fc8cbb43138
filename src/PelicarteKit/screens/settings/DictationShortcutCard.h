#pragma once

#include <QWidget>

class QComboBox;

namespace pelicarte {

class PreferenceSwitch;
class TerminalDictationHotkeyAsking;
class TerminalDictationHotkeyReading;

// The dictation shortcut: a switch that reserves the system-wide key combination and, while it
// is on, the picker of the combination. It shows the controller's published values.
class DictationShortcutCard : public QWidget {
    Q_OBJECT

public:
    DictationShortcutCard(const TerminalDictationHotkeyReading& hotkey,
                          TerminalDictationHotkeyAsking& hotkeyAsking, QWidget* parent = nullptr);

    PreferenceSwitch& shortcutSwitch() const { return *m_switch; }
    QComboBox& picker() const { return *m_picker; }

private:
    void choose(const QString& id);

    const TerminalDictationHotkeyReading& m_hotkey;
    TerminalDictationHotkeyAsking& m_hotkeyAsking;
    PreferenceSwitch* m_switch = nullptr;
    QComboBox* m_picker = nullptr;
};

} // namespace pelicarte
