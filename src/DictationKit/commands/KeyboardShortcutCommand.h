#pragma once

#include "DictationKit/commands/KeyCombo.h"

#include <QString>

namespace dictation {

// A spoken keyboard command: a key combination, a symbol to type, an application to bring to the
// front (its lower-case name) or a window cycle.
struct KeyboardShortcutCommand {
    enum class Kind {
        pressKey,
        typeText,
        switchToApp,
        switchWindowsForward,
        switchWindowsBackward
    };

    Kind kind = Kind::pressKey;
    KeyCombo combo; // pressKey
    QString text;   // typeText: the symbol; switchToApp: the name

    static KeyboardShortcutCommand pressKey(KeyCombo combo) {
        return {Kind::pressKey, std::move(combo), {}};
    }
    static KeyboardShortcutCommand typeText(QString text) {
        return {Kind::typeText, {}, std::move(text)};
    }
    static KeyboardShortcutCommand switchToApp(QString name) {
        return {Kind::switchToApp, {}, std::move(name)};
    }
    static KeyboardShortcutCommand plain(Kind kind) { return {kind, {}, {}}; }

    bool operator==(const KeyboardShortcutCommand&) const = default;
};

} // namespace dictation
