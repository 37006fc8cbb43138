#include "DictationKit/audio/PcmConverter.h"
#include "DictationKit/audio/AudioCaptureWorker.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace dictation;

namespace {

QAudioFormat formatOf(int rate, int channels, QAudioFormat::SampleFormat sample) {
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(sample);
    return format;
}

template <typename T> QByteArray samples(const QList<T>& values) {
    QByteArray bytes(values.size() * qsizetype(sizeof(T)), '\0');
    std::memcpy(bytes.data(), values.constData(), size_t(bytes.size()));
    return bytes;
}

QList<qint16> pcm(const QByteArray& bytes) {
    QList<qint16> values(bytes.size() / 2);
    std::memcpy(values.data(), bytes.constData(), size_t(bytes.size()));
    return values;
}

} // namespace

TEST(PcmConverter, AllotsTheRateRatioPlus32Frames) {
    EXPECT_EQ(PcmConverter::outputCapacity(48'000, 4800), 1632u);
    EXPECT_EQ(PcmConverter::outputCapacity(44'100, 4096), 1486u + 32u);
    EXPECT_EQ(PcmConverter::outputCapacity(16'000, 4096), 4096u + 32u);
}

TEST(PcmConverter, PeaksFollowTheSampleFormat) {
    const auto stereoFloat = formatOf(48'000, 2, QAudioFormat::Float);
    // Channel 0 only; floats are capped at 1.0.
    EXPECT_FLOAT_EQ(PcmConverter::peakLevel(samples<float>({0.1f, 0.9f, -0.5f, 0.2f}), stereoFloat),
                    0.5f);
    EXPECT_FLOAT_EQ(PcmConverter::peakLevel(samples<float>({1.5f, 0, -0.5f, 0}), stereoFloat),
                    1.0f);
    const auto mono16 = formatOf(16'000, 1, QAudioFormat::Int16);
    EXPECT_FLOAT_EQ(PcmConverter::peakLevel(samples<qint16>({100, -32768}), mono16),
                    32768.0f / 32767.0f);
    EXPECT_FLOAT_EQ(PcmConverter::peakLevel(samples<qint32>({1 << 30}),
                                            formatOf(16'000, 1, QAudioFormat::Int32)),
                    0);
}

TEST(PcmConverter, DownmixesAndResamplesAcrossBuffers) {
    auto converter = PcmConverter::make(formatOf(48'000, 2, QAudioFormat::Int16));
    ASSERT_TRUE(converter);
    // A ramp on the left channel, noise on the right that must not leak in.
    QList<qint16> ramp;
    for (int i = 0; i < 4800; ++i)
        ramp << qint16(i) << qint16(-30000);
    QList<qint16> out;
    for (int part = 0; part < 4; ++part)
        out += pcm(converter->convert(samples(ramp.sliced(part * 2400, 2400))));
    ASSERT_EQ(out.size(), 1600);
    for (int i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], 3 * i, 1) << i;

    auto same = PcmConverter::make(formatOf(16'000, 1, QAudioFormat::Int16));
    const QByteArray input = samples<qint16>({1, -2, 300, -32767});
    EXPECT_EQ(same->convert(input), input);
    EXPECT_FALSE(PcmConverter::make(QAudioFormat()));
}

TEST(PcmConverter, TheCaptureMakesAConverterPerFormat) {
    AudioCaptureWorker worker{QAudioDevice()};
    QSignalSpy captured(&worker, &AudioCaptureWorker::captured);
    const auto at48 = formatOf(48'000, 1, QAudioFormat::Float);
    const auto at16 = formatOf(16'000, 1, QAudioFormat::Int16);
    worker.forwardBuffer(samples<float>(QList<float>(480, 0.25f)), at48);
    worker.forwardBuffer(samples<qint16>(QList<qint16>(160, 8192)), at16);
    worker.forwardBuffer(samples<float>(QList<float>(480, 0.25f)), at48);
    ASSERT_EQ(captured.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QList<qint16> out = pcm(captured[i][0].toByteArray());
        EXPECT_EQ(out.size(), 160) << i;
        EXPECT_NEAR(out.value(80), 8192, 1) << i;
        EXPECT_NEAR(captured[i][1].toFloat(), 0.25f, 0.001f) << i;
    }
}
