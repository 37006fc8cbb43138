#pragma once

namespace dictation {

// A periodic report on the audio being captured.
struct LiveAudioDiagnostic {
    // Peak absolute sample of the latest capture buffer.
    float peakLevel = 0;
    // Bytes of converted audio produced in this session so far.
    long long sentBytes = 0;

    bool operator==(const LiveAudioDiagnostic&) const = default;
};

} // namespace dictation
