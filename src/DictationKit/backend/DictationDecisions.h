#pragma once

#include "DictationKit/backend/DictationError.h"

#include <QDateTime>

#include <optional>

namespace dictation {

// Pure rules of the cloud stream's watchdog, its user-facing errors and the engine's segment
// watchdog. Durations are seconds; every limit is reached at "at least".

struct StreamActivity {
    std::optional<QDateTime> lastSpeechAt;
    std::optional<QDateTime> lastTranscriptAt;
    QDateTime now;
    double timeout = 0;
    std::optional<double> firstTranscriptTimeout;
};
bool shouldFireStuckStreamWatchdog(const StreamActivity& activity);

// The error to show for a failed cloud stream: dropped connections and transient failures get
// sentences of their own; anything else stays as it is.
DomainError mapDictationStreamError(const DomainError& error, const QString& logFolderName);

struct FrontmostPids {
    std::optional<qint32> sessionTargetPid;
    std::optional<qint32> currentFrontmostPid;
};
bool shouldSkipInactivityStop(const FrontmostPids& pids);

bool shouldStopForInactivity(const std::optional<QDateTime>& lastSpeechAt, const QDateTime& now,
                             double timeoutSeconds);

struct TypingSilence {
    std::optional<QDateTime> lastSpeechAt;
    QDateTime now;
    bool endedWithNewline = false;
    double plainSilence = 0;
    double newlineSilence = 0;
};
bool shouldReleaseTypingTarget(const TypingSilence& silence);

} // namespace dictation
