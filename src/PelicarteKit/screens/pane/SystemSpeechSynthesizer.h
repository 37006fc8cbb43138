#pragma once

#include "PelicarteKit/screens/pane/SpeechSynthesizing.h"

#include "DictationKit/commands/DictationSpeechAnnouncer.h"

namespace pelicarte {

// The system speech synthesiser with its default voice, rate and volume.
class SystemSpeechSynthesizer : public SpeechSynthesizing {
public:
    // The default engine unless one is named.
    explicit SystemSpeechSynthesizer(const QString& engine = {});

    void enqueue(const QString& text) override;
    void stop() override;
    bool isSpeaking() const;

private:
    dictation::DictationSpeechAnnouncer m_announcer;
};

} // namespace pelicarte
