#pragma once

#include <QString>

namespace dictation {

// The library's own errors; start() of a backend throws them.
enum class DictationError {
    microphonePermissionDenied,
    speechPermissionDenied,
    localRecognitionUnavailable,
    audioFormatUnavailable,
};

QString errorDescription(DictationError error);

// Any other error of the library: a domain, a negative code and the sentence users see.
struct DomainError {
    QString domain;
    int code = 0;
    QString description;

    bool operator==(const DomainError&) const = default;
};

} // namespace dictation
