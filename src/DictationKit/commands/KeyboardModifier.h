/*
 * Defines the keyboard modifiers; a new one must also be added to the array and to the switch in
 * rawValue.
 */
#pragma once

#include <QString>

#include <array>

namespace dictation {

enum class KeyboardModifier { command, control, shift, option, function };

inline constexpr std::array allKeyboardModifiers{
    KeyboardModifier::command, KeyboardModifier::control, KeyboardModifier::shift,
    KeyboardModifier::option, KeyboardModifier::function};

QString rawValue(KeyboardModifier modifier);

} // namespace dictation
