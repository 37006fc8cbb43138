#pragma once

#include "DictationKit/backend/CloudDictationSession.h"
#include "DictationKit/backend/LiveDictationBackend.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace dictation {
class CaptureSource;
class PocketsphinxRecognizer;
class StreamClock;
} // namespace dictation

namespace pelicarte {

// What dictation runs on: the microphone, the on-device recogniser, the cloud speech service and
// the power supply.
class DictationBackends {
public:
    struct Power {
        bool onBattery = false;
        std::optional<double> minutesRemaining;
    };

    virtual ~DictationBackends() = default;

    virtual bool microphoneAvailable() = 0;
    virtual bool recognizerAvailable() = 0;
    virtual std::unique_ptr<dictation::CaptureSource> makeCapture() = 0;
    virtual std::unique_ptr<dictation::PocketsphinxRecognizer>
    makeRecognizer(QStringList keyphrases) = 0;
    // A stream to the session's service, recording from a capture of makeCapture().
    virtual std::shared_ptr<dictation::LiveDictationBackend>
    makeCloudBackend(const dictation::CloudDictationSession& session,
                     std::shared_ptr<dictation::StreamClock> clock) = 0;
    // Answers later on the GUI thread, unless the context is gone by then.
    virtual void readPower(QObject* context, std::function<void(Power)> answer) = 0;
};

} // namespace pelicarte
