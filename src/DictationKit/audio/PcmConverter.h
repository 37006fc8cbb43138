#pragma once

#include <QAudioFormat>
#include <QByteArray>

namespace dictation {

// Converts capture buffers of one format to 16 kHz mono signed 16-bit little-endian PCM, the
// format the speech service takes. Linear interpolation (the lowest quality that still keeps
// speech), with the resampling phase carried from one buffer to the next.
class PcmConverter {
public:
    static constexpr int targetRate = 16'000;

    // Nothing when the format cannot be read.
    static std::optional<PcmConverter> make(const QAudioFormat& input);
    // Output frames allotted for a buffer: the rate ratio times its frames, plus 32.
    static quint32 outputCapacity(int inputRate, qint64 frames);
    // Peak absolute sample of channel 0: floats capped at 1.0, 16-bit samples over 32767,
    // other sample formats 0.
    static float peakLevel(const QByteArray& buffer, const QAudioFormat& format);
    static QAudioFormat targetFormat();

    const QAudioFormat& inputFormat() const { return input_; }
    QByteArray convert(const QByteArray& buffer);

private:
    explicit PcmConverter(const QAudioFormat& input) : input_(input) {}
    // Channel 0 of frame i as a float in [-1, 1].
    float sample(const char* frames, qint64 i) const;

    QAudioFormat input_;
    // Position of the next output sample, in input frames from the start of the next buffer.
    double phase_ = 0;
    // The last input sample of the previous buffer, for interpolating across the seam.
    float previous_ = 0;
};

} // namespace dictation
