#pragma once

#include <QString>

namespace dictation {

// One transcript update from a live backend.
struct LiveTranscriptChunk {
    QString text;
    // The service will not revise this text any more.
    bool isFinal = false;
    // The speaker finished an utterance.
    bool speechFinal = false;
    // The backend ended a recognition segment here (on-device only).
    bool segmentBoundary = false;

    bool operator==(const LiveTranscriptChunk&) const = default;
};

} // namespace dictation
