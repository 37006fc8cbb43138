#include "DictationKit/audio/AudioCaptureWorker.h"

#include "DictationKit/log/DictationLogging.h"

#include <QMediaDevices>

namespace dictation {
namespace {

// Frames a capture buffer asks for; the platform chooses what it delivers.
constexpr int requestedFrames = 4096;

} // namespace

QString AudioCaptureWorker::start() {
    const QAudioDevice device = device_.isNull() ? QMediaDevices::defaultAudioInput() : device_;
    if (device.isNull())
        return QStringLiteral("No microphone is available.");
    const QAudioFormat wanted = PcmConverter::targetFormat();
    const QAudioFormat format =
        device.isFormatSupported(wanted) ? wanted : device.preferredFormat();
    source_ = std::make_unique<QAudioSource>(device, format);
    source_->setBufferSize(requestedFrames * format.bytesPerFrame());
    input_ = source_->start();
    if (!input_ || source_->error() != QAudio::NoError) {
        source_.reset();
        return QStringLiteral("The microphone could not be opened.");
    }
    connect(input_, &QIODevice::readyRead, this, &AudioCaptureWorker::readAvailable);
    qCInfo(dictationLog) << "[Dictation] Audio capture started; format" << format;
    return {};
}

void AudioCaptureWorker::stop() {
    if (source_)
        source_->stop();
    source_.reset();
}

void AudioCaptureWorker::readAvailable() {
    if (!source_ || !input_)
        return;
    const QAudioFormat format = source_->format();
    const qint64 frameBytes = format.bytesPerFrame();
    const QByteArray bytes = input_->readAll();
    const qint64 whole = bytes.size() - bytes.size() % frameBytes;
    if (whole > 0)
        forwardBuffer(bytes.first(whole), format);
}

void AudioCaptureWorker::forwardBuffer(const QByteArray& buffer, const QAudioFormat& format) {
    if (buffer.isEmpty())
        return;
    const float peak = PcmConverter::peakLevel(buffer, format);
    if (!converter_ || converter_->inputFormat() != format) {
        converter_ = PcmConverter::make(format);
        if (converter_)
            qCInfo(dictationLog) << "[Dictation] Converter ready: input=" << format
                                 << "output=" << PcmConverter::targetFormat();
    }
    emit captured(converter_ ? converter_->convert(buffer) : QByteArray(), peak);
}

} // namespace dictation
