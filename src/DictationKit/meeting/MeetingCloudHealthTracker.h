#pragma once

#include "DictationKit/meeting/MeetingCloudHealth.h"

#include <QtGlobal>

namespace dictation {

// The cloud speech service's health during a meeting, from what the live backend reports.
struct MeetingCloudHealthTracker {
    MeetingCloudHealth health = MeetingCloudHealth::healthy;
    // Reconnects reported while healthy, since the last transcript.
    qint64 reconnectAttempts = 0;

    // A failure decides first, then a reconnect, then a transcript.
    MeetingCloudHealth observe(bool gotTranscript, bool isReconnecting, bool cloudFailed);

    bool operator==(const MeetingCloudHealthTracker&) const = default;
};

} // namespace dictation
