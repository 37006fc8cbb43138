#pragma once

#include <QString>

#include <optional>

namespace pelicarte {

// A key press as the editing-chord rules see it. `command` is the application-shortcut modifier
// (Ctrl here) and `control` the other control key (Meta), as Qt maps them across platforms.
struct KeyEvent {
    enum class SpecialKey { leftArrow, rightArrow, backspace, forwardDelete };

    std::optional<QString> charactersIgnoringModifiers;
    std::optional<SpecialKey> specialKey;
    bool command = false;
    bool option = false;
    bool control = false;
    bool shift = false;

    bool operator==(const KeyEvent&) const = default;
};

} // namespace pelicarte
