/*
 * Translates polish modes to a stored key and a menu label, and back from the key. The reverse
 * lookup compares the text with rawValue for the entries of allPolishModes, so a mode's key is
 * spelled in one place only.
 */
#include "DictationKit/preferences/DictationPolishMode.h"

namespace dictation {

QString rawValue(DictationPolishMode mode) {
    switch (mode) {
    case DictationPolishMode::off:
        return QStringLiteral("off");
    case DictationPolishMode::cloud:
        return QStringLiteral("cloud");
    case DictationPolishMode::onDevice:
        return QStringLiteral("onDevice");
    }
    // Reached only by a value cast from outside the enumerators.
    return {};
}

QString displayName(DictationPolishMode mode) {
    switch (mode) {
    case DictationPolishMode::off:
        return QStringLiteral("Off");
    case DictationPolishMode::cloud:
        return QStringLiteral("Cloud (fastest)");
    case DictationPolishMode::onDevice:
        return QStringLiteral("On-device (private)");
    }
    return {};
}

std::optional<DictationPolishMode> polishModeFromRawValue(const QString& raw) {
    for (DictationPolishMode mode : allPolishModes)
        if (rawValue(mode) == raw)
            return mode;
    return std::nullopt;
}

} // namespace dictation
