/*
 * Maps each library error to a fixed English sentence through a switch over the enumerators.
 */
#include "DictationKit/backend/DictationError.h"

namespace dictation {

QString errorDescription(DictationError error) {
    // Has no default, so compilers that check enum switches can point out an enumerator added
    // without a text.
    switch (error) {
    case DictationError::microphonePermissionDenied:
        return QStringLiteral("Microphone access is required to dictate.");
    case DictationError::speechPermissionDenied:
        return QStringLiteral("Speech recognition access is required for on-device dictation.");
    case DictationError::localRecognitionUnavailable:
        return QStringLiteral(
            "On-device speech recognition is not available for this language on this computer.");
    case DictationError::audioFormatUnavailable:
        return QStringLiteral(
            "Could not configure the 16 kHz audio format the speech service needs.");
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return {};
}

} // namespace dictation
