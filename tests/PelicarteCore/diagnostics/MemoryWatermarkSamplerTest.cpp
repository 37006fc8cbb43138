#include "PelicarteCore/diagnostics/MemoryWatermarkSampler.h"
#include "support/FootprintBy.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

constexpr quint64 GiB = 1ull << 30;
const QString peakKey = "PelicarteLastRunPeakFootprintGB";

struct MemoryWatermark : ::testing::Test {
    QTemporaryDir dir;
    QSettings defaults{dir.filePath("settings.ini"), QSettings::IniFormat};
    const QDateTime start{QDate(2025, 3, 4), QTime(5, 0), QTimeZone::utc()};
    std::optional<quint64> footprint;
    QList<TelemetryContext> emitted;
    const std::shared_ptr<MemoryFootprintReading> reader =
        pelicarte::testing::footprintBy([this] { return footprint; });
    MemoryWatermarkSampler sampler{defaults, start, *reader};

    void sampleAt(std::optional<quint64> bytes, qint64 secondsAfterStart) {
        footprint = bytes;
        sampler.sample(3, 1, start.addSecs(secondsAfterStart),
                       [this](const TelemetryContext& context) { emitted << context; });
    }
};

} // namespace

TEST_F(MemoryWatermark, LargeJumpFiresSeveralThresholdsOnceEach) {
    sampleAt(9 * GiB, 90);
    ASSERT_EQ(emitted.size(), 2);
    EXPECT_EQ(emitted[0], (TelemetryContext{{"kind", "memory_watermark"},
                                            {"footprint_gb", "9.0"},
                                            {"threshold_gb", "4"},
                                            {"open_panes", "3"},
                                            {"reading_overlays", "1"},
                                            {"uptime_min", "1"}}));
    EXPECT_EQ(emitted[1]["threshold_gb"], "8");
    EXPECT_EQ(emitted[1]["footprint_gb"], "9.0");

    sampleAt(5 * GiB, 600);
    EXPECT_EQ(emitted.size(), 2);
    EXPECT_DOUBLE_EQ(defaults.value(peakKey).toDouble(), 9.0);
}

TEST_F(MemoryWatermark, ThresholdIsInclusiveAndThePeakIsStoredBelowIt) {
    sampleAt(4 * GiB - 1, 0);
    EXPECT_TRUE(emitted.isEmpty());
    EXPECT_NEAR(defaults.value(peakKey).toDouble(), 4.0, 1e-6);
    sampleAt(4 * GiB, -30);
    ASSERT_EQ(emitted.size(), 1);
    EXPECT_EQ(emitted[0]["threshold_gb"], "4");
    EXPECT_EQ(emitted[0]["uptime_min"], "0");
}

TEST_F(MemoryWatermark, UnreadableFootprintWritesNothing) {
    sampleAt(std::nullopt, 0);
    EXPECT_FALSE(defaults.contains(peakKey));
    EXPECT_EQ(sampler.tracker().peakFootprintBytes, 0u);
}
