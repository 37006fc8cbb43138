#pragma once

#include "DictationKit/commands/KeyCombo.h"
#include "DictationKit/desktop/RunningApplication.h"

#include <QString>

#include <optional>

namespace dictation {

// Synthesised keyboard input into another application. Each call returns false when the
// work could not be done (no event synthesis on this display, no such application).
class KeystrokeTyping {
public:
    using Target = std::optional<RunningApplication>;

    virtual ~KeystrokeTyping() = default;

    virtual bool type(const QString& text, const Target& target) = 0;
    virtual bool deleteBackward(int count, const Target& target) = 0;
    virtual bool pressReturn(const Target& target) = 0;
    virtual bool deletePreviousWord(const Target& target) = 0;
    virtual bool pressKeyCombo(const KeyCombo& combo, const Target& target) = 0;
    virtual bool activateApp(const QString& spokenName) = 0;
};

} // namespace dictation
