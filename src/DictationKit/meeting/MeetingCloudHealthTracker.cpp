/*
 * Folds each report into the stored health; a report with no flag set changes nothing.
 */
#include "DictationKit/meeting/MeetingCloudHealthTracker.h"

namespace dictation {

MeetingCloudHealth MeetingCloudHealthTracker::observe(bool gotTranscript, bool isReconnecting,
                                                      bool cloudFailed) {
    if (cloudFailed || isReconnecting) {
        // Only leaving healthy counts: three reconnect reports in a row add one attempt.
        if (isReconnecting && health == MeetingCloudHealth::healthy)
            ++reconnectAttempts;
        health = cloudFailed ? MeetingCloudHealth::unavailable : MeetingCloudHealth::reconnecting;
    } else if (gotTranscript) {
        health = MeetingCloudHealth::healthy;
        reconnectAttempts = 0;
    }
    return health;
}

} // namespace dictation
