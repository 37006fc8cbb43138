#pragma once

#include "PelicarteCore/model/AppShortcut.h"

#include <QKeySequence>

namespace pelicarte {

// The key sequence of an application shortcut: its one-character key with command as Ctrl,
// option as Alt, control as Meta and shift as Shift. Empty for a key that is not one character.
QKeySequence appShortcutSequence(const AppShortcut& shortcut);

} // namespace pelicarte
