#pragma once

#include "DictationKit/meeting/MeetingRecordingState.h"

#include <optional>

namespace dictation {

namespace MeetingResumePolicy {

inline constexpr double maxStalenessSeconds = 90.0;

// A persisted meeting whose transcript exists and whose last utterance lies 0 to 90 s back.
bool shouldAutoResume(const std::optional<MeetingRecordingState>& state, bool transcriptExists,
                      const QDateTime& now);

} // namespace MeetingResumePolicy
} // namespace dictation
