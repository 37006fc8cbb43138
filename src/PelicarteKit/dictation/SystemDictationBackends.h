#pragma once

#include "PelicarteKit/dictation/DictationBackends.h"

namespace pelicarte {

// The computer's default audio input, the installed recogniser model, the cloud speech service
// and UPower's display device.
class SystemDictationBackends : public DictationBackends {
public:
    bool microphoneAvailable() override;
    bool recognizerAvailable() override;
    std::unique_ptr<dictation::CaptureSource> makeCapture() override;
    std::unique_ptr<dictation::PocketsphinxRecognizer>
    makeRecognizer(QStringList keyphrases) override;
    std::shared_ptr<dictation::LiveDictationBackend>
    makeCloudBackend(const dictation::CloudDictationSession& session,
                     std::shared_ptr<dictation::StreamClock> clock) override;
    // Discharging (2) or pending discharge (6) counts as battery.
    void readPower(QObject* context, std::function<void(Power)> answer) override;
};

} // namespace pelicarte
