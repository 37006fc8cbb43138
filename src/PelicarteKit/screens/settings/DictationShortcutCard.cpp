/*
 * Shows a switch for the dictation shortcut and a picker for its key combination, and ties both to
 * the controller. Values flow in one direction and requests in the other: the subscriptions update
 * the picker and its row from the reading side, while the user's changes go to the asking side.
 * The picker identifies options by id, which links the item data, the lookup of the current choice
 * and choose().
 */
#include "PelicarteKit/screens/settings/DictationShortcutCard.h"

#include "PelicarteKit/screens/pane/TerminalDictationHotkeyAsking.h"
#include "PelicarteKit/screens/pane/TerminalDictationHotkeyReading.h"
#include "PelicarteKit/screens/settings/PreferenceSwitch.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include "DictationKit/hotkey/GlobalHotkeyMonitor.h"
#include "DictationKit/hotkey/HotkeyOption.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pelicarte {

using dictation::GlobalHotkeyMonitor;
using dictation::HotkeyOption;

DictationShortcutCard::DictationShortcutCard(const TerminalDictationHotkeyReading& hotkey,
                                             TerminalDictationHotkeyAsking& hotkeyAsking,
                                             QWidget* parent)
    : QWidget(parent), m_hotkey(hotkey), m_hotkeyAsking(hotkeyAsking) {
    using SettingsStyle::TextStyle;
    setObjectName(QStringLiteral("dictationShortcutCard"));
    auto* const column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The callback refers to the controller directly, so the controller has to outlive the switch.
    m_switch = new PreferenceSwitch(tr("Start and stop dictation with a keyboard shortcut"),
                                    QStringLiteral("keyboard"), SettingsStyle::purple(),
                                    hotkey.isEnabled(), this,
                                    [&hotkeyAsking](bool on) { hotkeyAsking.setEnabled(on); });
    m_switch->setObjectName(QStringLiteral("dictationShortcutSwitch"));
    column->addWidget(m_switch);
    const QColor secondary = SettingsStyle::secondary(palette());
    column->addWidget(SettingsStyle::label(
        tr("Turn this on to dictate into the terminal you're viewing with a keystroke, instead of "
           "clicking the microphone button. The shortcut works even when another app is in "
           "front, so leave it off if you'd rather not reserve a system-wide key combination."),
        TextStyle::caption, QFont::Normal, secondary, this, true));
    // Where the platform cannot offer a global shortcut, the switch is greyed out and the reason
    // stands beneath it. The picker row does not depend on this; it follows isEnabled() alone.
    if (const std::optional<QString> reason = GlobalHotkeyMonitor::unavailableReason()) {
        m_switch->setEnabled(false);
        QLabel* const why = SettingsStyle::label(*reason, TextStyle::caption, QFont::Normal,
                                                 SettingsStyle::orange(), this, true);
        why->setObjectName(QStringLiteral("shortcutUnavailable"));
        column->addWidget(why);
    }

    auto* const pickerRow = new QHBoxLayout;
    auto* const pickerLabel = new QLabel(tr("Shortcut"), this);
    m_picker = new QComboBox(this);
    m_picker->setObjectName(QStringLiteral("dictationShortcutPicker"));
    m_picker->setMaximumWidth(320);
    pickerLabel->setBuddy(m_picker);
    // The id travels as item data, so neither the wording nor the position of an item matters when
    // a choice is read back.
    for (const HotkeyOption& option : HotkeyOption::allCases())
        m_picker->addItem(option.title + QStringLiteral("   ") + option.displayShortcut(),
                          option.id);
    pickerRow->addWidget(pickerLabel);
    pickerRow->addWidget(m_picker, 1);
    // The label and the picker share one widget so that a single setVisible() hides or shows them
    // together.
    auto* const pickerLine = new QWidget(this);
    pickerLine->setObjectName(QStringLiteral("dictationShortcutPickerRow"));
    pickerRow->setContentsMargins(0, 0, 0, 0);
    pickerLine->setLayout(pickerRow);
    pickerLine->setMaximumWidth(400);
    column->addWidget(pickerLine, 0, Qt::AlignLeft);

    hotkey.isEnabled().subscribe(this, [pickerLine](bool on) { pickerLine->setVisible(on); });
    hotkey.selectedHotkey().subscribe(this, [this](const HotkeyOption& option) {
        const QSignalBlocker quiet(m_picker);
        // An id that is not in the picker gives -1, which leaves the box with no selection.
        m_picker->setCurrentIndex(m_picker->findData(option.id));
    });
    // Qt sends activated for the user's choices and not for setCurrentIndex(), so updates from the
    // controller do not come back here as requests.
    connect(m_picker, &QComboBox::activated, this,
            [this](int index) { choose(m_picker->itemData(index).toString()); });
}

// Turns the id back into its option. Picking the current item again also sends activated, so an
// unchanged option is not passed on. An id that matches no option changes nothing.
void DictationShortcutCard::choose(const QString& id) {
    for (const HotkeyOption& option : HotkeyOption::allCases()) {
        if (option.id == id) {
            if (option != m_hotkey.selectedHotkey().get())
                m_hotkeyAsking.setHotkey(option);
            return;
        }
    }
}

} // namespace pelicarte
