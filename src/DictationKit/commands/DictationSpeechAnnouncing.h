#pragma once

#include <QString>

namespace dictation {

// Speaks short confirmations; the engine ignores transcripts while it speaks.
class DictationSpeechAnnouncing {
public:
    virtual ~DictationSpeechAnnouncing() = default;

    // Cuts off what is being said and starts speaking the text; returns at once.
    virtual void announce(const QString& text) = 0;
    virtual bool isSpeaking() const = 0;
};

} // namespace dictation
