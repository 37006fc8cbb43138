#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace kestrix {

// One key event as the view's input paths read it: which modifiers are held, the X11 keycode,
// the function-key character of navigation and function keys (the private-use U+F7xx range),
// the text the key types and the text without modifiers other than Shift.
struct KeyInput {
    int qtKey = 0;
    // X11 keycode (evdev code + 8); 0 when the platform gives none.
    uint32_t keyCode = 0;
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool super = false;
    bool capsLock = false;
    bool keypad = false;
    bool autoRepeat = false;
    // The key belongs to the function-key block (arrows, F-keys, navigation keys).
    std::optional<char32_t> functionScalar;
    QString characters;
    QString charactersIgnoringModifiers;

    static KeyInput fromEvent(const QKeyEvent& event);
    // The U+F7xx character of a Qt navigation or function key.
    static std::optional<char32_t> functionScalarForKey(int qtKey);
    // What the key types with no modifier other than Shift.
    static QString charactersIgnoringModifiersFor(int qtKey, bool shift,
                                                  std::optional<char32_t> functionScalar);
    std::optional<char32_t> firstScalarIgnoringModifiers() const;
};

} // namespace kestrix
