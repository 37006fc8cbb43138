/*
 * Gives each modifier its fixed lower-case name through a switch over all five enumerators; a
 * value outside them falls past the switch and yields an empty string.
 */
#include "DictationKit/commands/KeyboardModifier.h"

namespace dictation {

QString rawValue(KeyboardModifier modifier) {
    switch (modifier) {
    case KeyboardModifier::command:
        return QStringLiteral("command");
    case KeyboardModifier::control:
        return QStringLiteral("control");
    case KeyboardModifier::shift:
        return QStringLiteral("shift");
    case KeyboardModifier::option:
        return QStringLiteral("option");
    case KeyboardModifier::function:
        return QStringLiteral("function");
    }
    return {};
}

} // namespace dictation
