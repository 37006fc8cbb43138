#pragma once

#include <QString>

namespace dictation {

// Which backend the engine uses for a recording; written into the diagnostics by name.
enum class EffectiveDictationMode { local, cloud };

inline QString text(EffectiveDictationMode mode) {
    return mode == EffectiveDictationMode::local ? QStringLiteral("local")
                                                 : QStringLiteral("cloud");
}

} // namespace dictation
