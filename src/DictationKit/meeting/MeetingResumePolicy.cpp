/*
 * Decides whether a stored meeting is recent enough to continue.
 */
#include "DictationKit/meeting/MeetingResumePolicy.h"

namespace dictation::MeetingResumePolicy {

bool shouldAutoResume(const std::optional<MeetingRecordingState>& state, bool transcriptExists,
                      const QDateTime& now) {
    if (!state || !transcriptExists)
        return false;
    const double age = double(state->lastAppendAt.msecsTo(now)) / 1000.0;
    // Exactly 90 s still resumes, 90.001 s does not; a clock set back gives a negative age and no
    // resume.
    return age >= 0 && age <= maxStalenessSeconds;
}

} // namespace dictation::MeetingResumePolicy
