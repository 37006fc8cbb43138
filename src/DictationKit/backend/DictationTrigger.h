#pragma once

#include <QString>

namespace dictation {

// How the engine's current recording was started; written into the diagnostics by name.
enum class DictationTrigger { hotkey, menu };

inline QString text(DictationTrigger trigger) {
    return trigger == DictationTrigger::hotkey ? QStringLiteral("hotkey") : QStringLiteral("menu");
}

} // namespace dictation
