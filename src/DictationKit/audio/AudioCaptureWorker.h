#pragma once

#include "DictationKit/audio/CaptureSink.h"
#include "DictationKit/audio/PcmConverter.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QObject>

#include <memory>
#include <optional>

namespace dictation {

// The capture thread's side of AudioCapture: owns the audio source and the converter.
class AudioCaptureWorker : public QObject {
    Q_OBJECT
public:
    explicit AudioCaptureWorker(QAudioDevice device) : device_(std::move(device)) {}

    // An empty text when capture began, otherwise why not.
    QString start();
    void stop();
    // One capture buffer: peak, conversion (a converter per format) and hand-off.
    void forwardBuffer(const QByteArray& buffer, const QAudioFormat& format);

signals:
    void captured(const QByteArray& pcm, float peak);

private:
    void receive(const QByteArray& bytes);

    QAudioDevice device_;
    std::unique_ptr<QAudioSource> source_;
    std::unique_ptr<CaptureSink> sink_;
    std::optional<PcmConverter> converter_;
    QByteArray partialFrame_;
};

} // namespace dictation
