#pragma once

#include "DictationKit/backend/DictationError.h"
#include "DictationKit/backend/LiveAudioDiagnostic.h"
#include "DictationKit/backend/LiveBackendStatus.h"
#include "DictationKit/backend/LiveTranscriptChunk.h"

#include <functional>

namespace dictation {

// The contract every live backend keeps. An owner sets the status handler (optional), starts a
// fresh backend once and stops it once; after a successful start the backend delivers chunks and
// level reports and ends with at most one of onError and onComplete.
class LiveDictationBackend {
public:
    struct Callbacks {
        std::function<void(const LiveTranscriptChunk&)> onChunk;
        std::function<void(const DomainError&)> onError;
        std::function<void()> onComplete;
        std::function<void(const LiveAudioDiagnostic&)> onDiagnostic;
    };

    virtual ~LiveDictationBackend() = default;

    // Begins capture and recognition; throws DictationError or DomainError when capture cannot.
    virtual void start(Callbacks callbacks) = 0;
    // Replaces any earlier handler; backends that cannot recover by themselves ignore it.
    virtual void setStatusHandler(std::function<void(const LiveBackendStatus&)> handler) {
        (void)handler;
    }
    // The user ends the session; nothing when not running.
    virtual void stop() = 0;
};

} // namespace dictation
