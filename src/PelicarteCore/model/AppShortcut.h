#pragma once

#include <QString>

namespace pelicarte {

// One application keyboard shortcut. `command` is Ctrl here; `control` is Meta.
struct AppShortcut {
    QString key;
    bool command = false;
    bool shift = false;
    bool option = false;
    bool control = false;

    bool operator==(const AppShortcut&) const = default;

    // Linux key names joined by "+", e.g. "Ctrl+Shift+T".
    QString label() const;
    // "<title> (<label>)".
    QString displayedWithShortcut(const QString& title) const;
};

// The application's shortcuts, all with Ctrl and Shift held so they never take a key that
// belongs to the program in a terminal.
namespace AppShortcuts {
AppShortcut dictate();
AppShortcut briefMode();
AppShortcut fixDisplay();
AppShortcut findInTerminal();
AppShortcut compressWindow();
} // namespace AppShortcuts

} // namespace pelicarte
