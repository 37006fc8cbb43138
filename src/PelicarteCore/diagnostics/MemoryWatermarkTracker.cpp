/*
 * Keeps the highest footprint and the set of fired thresholds, and builds the text facts that
 * describe one crossing.
 */
#include "PelicarteCore/diagnostics/MemoryWatermarkTracker.h"

#include <algorithm>

namespace pelicarte {

QList<int> MemoryWatermarkTracker::record(quint64 footprintBytes) {
    peakFootprintBytes = std::max(peakFootprintBytes, footprintBytes);
    const double gb = double(footprintBytes) / bytesPerGB;
    QList<int> crossed;
    for (const int threshold : thresholdsGB) {
        // The level test comes first, so a threshold enters the set only when it is reached. A
        // first sample of 9 GB returns 4 and 8; a later one of 17 GB returns only 16.
        if (gb >= threshold && firedThresholdsGB.insert(threshold).second)
            crossed << threshold;
    }
    return crossed;
}

TelemetryContext MemoryWatermarkTracker::eventContext(quint64 footprintBytes, int thresholdGB,
                                                      int openPanes, int readingOverlays,
                                                      qint64 uptimeMinutes) {
    // The footprint is rounded to one decimal, so 7.96 GB reads "8.0" although threshold 8 has not
    // fired.
    return {
        {QStringLiteral("kind"), QStringLiteral("memory_watermark")},
        {QStringLiteral("footprint_gb"),
         QString::asprintf("%.1f", double(footprintBytes) / bytesPerGB)},
        {QStringLiteral("threshold_gb"), QString::number(thresholdGB)},
        {QStringLiteral("open_panes"), QString::number(openPanes)},
        {QStringLiteral("reading_overlays"), QString::number(readingOverlays)},
        {QStringLiteral("uptime_min"), QString::number(uptimeMinutes)},
    };
}

} // namespace pelicarte
