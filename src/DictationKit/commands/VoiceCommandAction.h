#pragma once

#include "DictationKit/commands/KeyCombo.h"

#include <QString>

namespace dictation {

// What a spoken command asks the engine to do.
struct VoiceCommandAction {
    enum class Kind {
        pressKey,
        switchToApp,
        typeLiteral,
        pressReturn,
        deleteWord,
        deleteSentence,
        switchWindowsForward,
        switchWindowsBackward,
    };

    Kind kind = Kind::pressReturn;
    KeyCombo combo; // pressKey
    QString text;   // switchToApp: the name; typeLiteral: the text

    static VoiceCommandAction plain(Kind kind) { return {kind, {}, {}}; }

    bool operator==(const VoiceCommandAction&) const = default;
};

} // namespace dictation
