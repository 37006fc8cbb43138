/*
 * Keeps the fixed table of shortcut choices, finds one by its id and renders it for display. The
 * lookups return references into that one static table, so they stay valid after the call.
 */
#include "PelicarteKit/pane/HotkeyOption.h"

#include <QKeySequence>

namespace pelicarte {

const QList<HotkeyOption>& HotkeyOption::allCases() {
    // Qt on macOS reports the Command key as ControlModifier and the Control key as MetaModifier,
    // hence the crossed names.
    constexpr Qt::KeyboardModifiers command = Qt::ControlModifier;
    constexpr Qt::KeyboardModifiers control = Qt::MetaModifier;
    constexpr Qt::KeyboardModifiers option = Qt::AltModifier;
    constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    // The first entry is the default, so reordering the table changes it. A renamed id no longer
    // matches one saved earlier, which then falls back to the default.
    static const QList<HotkeyOption> options{
        {QStringLiteral("command-shift-r"), command | shift, Qt::Key_R},
        {QStringLiteral("control-option-r"), control | option, Qt::Key_R},
        {QStringLiteral("control-shift-r"), control | shift, Qt::Key_R},
        {QStringLiteral("control-option-space"), control | option, Qt::Key_Space},
        {QStringLiteral("control-shift-space"), control | shift, Qt::Key_Space},
        {QStringLiteral("command-shift-d"), command | shift, Qt::Key_D},
        {QStringLiteral("control-option-d"), control | option, Qt::Key_D},
    };
    return options;
}

const HotkeyOption& HotkeyOption::defaultOption() {
    return allCases().front();
}

const HotkeyOption& HotkeyOption::withId(const QString& id) {
    // The match is exact and case-sensitive: "control-option-d" finds the last entry,
    // "Control-Option-D" yields command-shift-r.
    for (const HotkeyOption& option : allCases())
        if (option.id == id)
            return option;
    return defaultOption();
}

QString HotkeyOption::label() const {
    return QKeySequence(QKeyCombination(modifiers, key)).toString(QKeySequence::NativeText);
}

} // namespace pelicarte
