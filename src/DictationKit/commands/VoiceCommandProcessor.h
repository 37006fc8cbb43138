#pragma once

#include "DictationKit/commands/TranscriptionControl.h"
#include "DictationKit/commands/VoiceCommandPhrases.h"
#include "DictationKit/commands/VoiceCommandResult.h"

#include <optional>

namespace dictation {

namespace VoiceCommandProcessor {

// A whole utterance that pauses or resumes transcription.
std::optional<TranscriptionControl> transcriptionControl(const QString& utterance);

// The text to type and the commands spoken at the end of a finished utterance.
VoiceCommandResult process(const QString& text, bool speechFinal,
                           const VoiceCommandPhrases& phrases);

} // namespace VoiceCommandProcessor
} // namespace dictation
