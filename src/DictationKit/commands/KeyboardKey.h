#pragma once

#include <QString>

namespace dictation {

// One key of the keyboard; letters carry their lower-case character, digits theirs, function keys
// their number (1 to 12).
struct KeyboardKey {
    enum class Kind {
        letter,
        digit,
        fkey,
        escape,
        returnKey,
        tab,
        space,
        backspace,
        forwardDelete,
        left,
        right,
        up,
        down,
        home,
        end,
        pageUp,
        pageDown,
        backtick,
    };

    Kind kind = Kind::escape;
    QString character; // letter and digit
    int number = 0;    // fkey

    static KeyboardKey letter(const QString& character) {
        return {Kind::letter, character.toLower(), 0};
    }
    static KeyboardKey digit(const QString& character) { return {Kind::digit, character, 0}; }
    static KeyboardKey fkey(int number) { return {Kind::fkey, {}, number}; }
    static KeyboardKey plain(Kind kind) { return {kind, {}, 0}; }

    bool operator==(const KeyboardKey&) const = default;
};

} // namespace dictation
