/*
 * Resamples channel 0 of incoming audio by linear interpolation and measures its peak. make()
 * screens the format, so convert() can divide by the frame size and input rate; convert() then
 * walks a fractional position through each buffer and leaves phase_ and previous_ for the next.
 * Buffers of one stream must therefore pass through the same converter in order.
 */
#include "DictationKit/audio/PcmConverter.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dictation {
namespace {

// Copies the bytes because a pointer into a byte array need not be aligned for T.
template <typename T> T readSample(const char* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

} // namespace

std::optional<PcmConverter> PcmConverter::make(const QAudioFormat& input) {
    if (!input.isValid() || input.sampleRate() <= 0 || input.channelCount() <= 0 ||
        input.sampleFormat() == QAudioFormat::Unknown)
        return std::nullopt;
    return PcmConverter(input);
}

quint32 PcmConverter::outputCapacity(int inputRate, qint64 frames) {
    // At 48000 Hz, 480 frames give 160 + 32 = 192; convert() stops at this count.
    return quint32(double(targetRate) / inputRate * double(frames)) + 32;
}

QAudioFormat PcmConverter::targetFormat() {
    QAudioFormat format;
    format.setSampleRate(targetRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

float PcmConverter::peakLevel(const QByteArray& buffer, const QAudioFormat& format) {
    const int frameBytes = format.bytesPerFrame();
    if (frameBytes <= 0)
        return 0;
    const qint64 frames = buffer.size() / frameBytes;
    float peak = 0;
    if (format.sampleFormat() == QAudioFormat::Float) {
        for (qint64 i = 0; i < frames; ++i)
            peak = std::max(peak, std::abs(readSample<float>(buffer.constData() + i * frameBytes)));
        return std::min(peak, 1.0f);
    }
    if (format.sampleFormat() == QAudioFormat::Int16) {
        int largest = 0;
        for (qint64 i = 0; i < frames; ++i)
            largest = std::max(
                largest, std::abs(int(readSample<qint16>(buffer.constData() + i * frameBytes))));
        return float(largest) / 32767.0f;
    }
    return 0;
}

float PcmConverter::sample(const char* frames, qint64 i) const {
    const char* at = frames + i * input_.bytesPerFrame();
    switch (input_.sampleFormat()) {
    case QAudioFormat::UInt8:
        // Unsigned samples rest at 128: 0 becomes -1, 128 becomes 0 and 255 about 0.992.
        return (float(quint8(*at)) - 128.0f) / 128.0f;
    case QAudioFormat::Int16:
        return float(readSample<qint16>(at)) / 32768.0f;
    case QAudioFormat::Int32:
        return float(double(readSample<qint32>(at)) / 2147483648.0);
    case QAudioFormat::Float:
        return readSample<float>(at);
    default:
        return 0;
    }
}

QByteArray PcmConverter::convert(const QByteArray& buffer) {
    const qint64 frames = buffer.size() / input_.bytesPerFrame();
    if (frames == 0)
        return {};
    const double step = double(input_.sampleRate()) / targetRate;
    const quint32 capacity = outputCapacity(input_.sampleRate(), frames);
    QByteArray out;
    out.reserve(qsizetype(capacity) * 2);
    double position = phase_;
    // Output samples between the previous buffer's last input and this buffer's first lie at
    // negative positions.
    while (position < double(frames - 1) + 1e-9 && quint32(out.size() / 2) < capacity) {
        const qint64 left = qint64(std::floor(position));
        const double weight = position - double(left);
        const float a = left < 0 ? previous_ : sample(buffer.constData(), left);
        // On the last frame left + 1 would lie past the buffer, so that frame serves as both
        // neighbours.
        const float b = sample(buffer.constData(), std::min(left + 1, frames - 1));
        // Full scale 1.0 becomes 32768, one more than 16 bits hold, hence the clamp.
        const long scaled = std::lround(double(a + (b - a) * float(weight)) * 32768.0);
        const qint16 pcm = qToLittleEndian(qint16(std::clamp(scaled, -32768L, 32767L)));
        out.append(reinterpret_cast<const char*>(&pcm), 2);
        position += step;
    }
    // At 48 kHz (step 3) four frames yield positions 0 and 3, and 6 - 4 starts the next buffer at
    // 2. At 8 kHz (step 0.5) the loop ends at 3.5, giving -0.5: halfway between previous_ and the
    // next first sample.
    phase_ = position - double(frames);
    previous_ = sample(buffer.constData(), frames - 1);
    return out;
}

} // namespace dictation
