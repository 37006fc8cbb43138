/*
 * Names the two requests a spoken phrase can make of transcription.
 */
#pragma once

namespace dictation {

enum class TranscriptionControl { pause, resume };

} // namespace dictation
