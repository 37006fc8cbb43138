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
    // The service's format when the device records it natively. Otherwise the device's own
    // format and our converter: Qt 6.4 over PulseAudio loses about half of the audio when the
    // sound server resamples a 48 kHz stereo source to 16 kHz mono for it.
    const QAudioFormat wanted = PcmConverter::targetFormat();
    const QAudioFormat preferred = device.preferredFormat();
    const bool native = preferred.sampleRate() == wanted.sampleRate() &&
                        preferred.channelCount() == wanted.channelCount() &&
                        device.isFormatSupported(wanted);
    const QAudioFormat format = native ? wanted : preferred;
    source_ = std::make_unique<QAudioSource>(device, format);
    source_->setBufferSize(requestedFrames * format.bytesPerFrame());
    sink_ = std::make_unique<CaptureSink>([this](const QByteArray& bytes) { receive(bytes); });
    sink_->open(QIODevice::WriteOnly);
    source_->start(sink_.get());
    if (source_->error() != QAudio::NoError) {
        source_.reset();
        sink_.reset();
        return QStringLiteral("The microphone could not be opened.");
    }
    qCInfo(dictationLog) << "[Dictation] Audio capture started; format" << format;
    return {};
}

void AudioCaptureWorker::stop() {
    if (source_)
        source_->stop();
    source_.reset();
    sink_.reset();
    partialFrame_.clear();
}

void AudioCaptureWorker::receive(const QByteArray& bytes) {
    if (!source_)
        return;
    const QAudioFormat format = source_->format();
    const qint64 frameBytes = format.bytesPerFrame();
    // A write may end inside a frame; the rest of that frame comes with the next one.
    partialFrame_ += bytes;
    const qint64 whole = partialFrame_.size() - partialFrame_.size() % frameBytes;
    if (whole == 0)
        return;
    forwardBuffer(partialFrame_.first(whole), format);
    partialFrame_.remove(0, whole);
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
