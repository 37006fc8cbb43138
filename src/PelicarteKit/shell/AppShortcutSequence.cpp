/*
 * Lets Qt parse the key character, then joins the parsed key with the shortcut's modifier flags.
 */
#include "PelicarteKit/shell/AppShortcutSequence.h"

namespace pelicarte {

QKeySequence appShortcutSequence(const AppShortcut& shortcut) {
    if (shortcut.key.size() != 1)
        return {};
    const QKeySequence key(shortcut.key.toUpper());
    if (key.isEmpty())
        return {};
    Qt::KeyboardModifiers modifiers;
    modifiers.setFlag(Qt::ControlModifier, shortcut.command);
    modifiers.setFlag(Qt::ShiftModifier, shortcut.shift);
    modifiers.setFlag(Qt::AltModifier, shortcut.option);
    modifiers.setFlag(Qt::MetaModifier, shortcut.control);
    // Key "n" with command and shift: "N" parses to Qt::Key_N, giving Ctrl+Shift+N.
    return QKeySequence(QKeyCombination(modifiers, key[0].key()));
}

} // namespace pelicarte
