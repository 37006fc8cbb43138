#pragma once

#include "DictationKit/backend/LiveAudioDiagnostic.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace dictation {

// What the floating panel shows of the engine: the engine's published values of the same names
// (the selected hot key as its display text), fed to the panel whenever one of them changes.
// Every field has a default, so that designated initialisers may name only some.
struct DictationHUDState {
    bool isRecording = false;
    bool isMeetingRecording = false;
    QString statusMessage{};
    std::optional<QString> meetingTopic{};
    std::optional<LiveAudioDiagnostic> audioDiagnostic{};
    bool hotkeyHoldMode = false;
    QString hotkeyDisplayShortcut{};
    std::optional<QDateTime> meetingStartedAt{};

    bool operator==(const DictationHUDState&) const = default;
};

} // namespace dictation
