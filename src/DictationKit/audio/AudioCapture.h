#pragma once

#include "DictationKit/audio/CaptureSource.h"

#include <QAudioDevice>
#include <QThread>

#include <memory>

namespace dictation {

class AudioCaptureWorker;

// The default microphone through QAudioSource on a thread of its own. Asks for 16 kHz mono
// 16-bit; a device that does not offer it records in its preferred format, which our converter
// brings to the service's format (a new converter whenever the buffers' format changes).
class AudioCapture : public CaptureSource {
    Q_OBJECT
public:
    explicit AudioCapture(QAudioDevice device = {}, QObject* parent = nullptr);
    ~AudioCapture() override;

    void start() override;
    void stop() override;
    bool isRunning() const override { return running_; }

private:
    QThread thread_;
    // Lives on thread_; deleted there when the thread finishes.
    AudioCaptureWorker* worker_ = nullptr;
    bool running_ = false;
};

} // namespace dictation
