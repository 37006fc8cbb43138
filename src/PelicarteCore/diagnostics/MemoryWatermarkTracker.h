#pragma once

#include "PelicarteCore/diagnostics/TelemetryEvent.h"

#include <QList>

#include <set>

namespace pelicarte {

// Keeps a run's peak footprint and tells which thresholds a sample newly crossed; each
// threshold fires at most once in the tracker's life.
struct MemoryWatermarkTracker {
    static constexpr int thresholdsGB[] = {4, 8, 16, 32};
    static constexpr double bytesPerGB = 1073741824.0;
    static inline const QString lastRunPeakFootprintGBDefaultsKey =
        QStringLiteral("PelicarteLastRunPeakFootprintGB");

    quint64 peakFootprintBytes = 0;
    std::set<int> firedThresholdsGB;

    double peakFootprintGB() const { return double(peakFootprintBytes) / bytesPerGB; }

    // The thresholds crossed for the first time by this sample, ascending.
    QList<int> record(quint64 footprintBytes);

    static TelemetryContext eventContext(quint64 footprintBytes, int thresholdGB, int openPanes,
                                         int readingOverlays, qint64 uptimeMinutes);
};

} // namespace pelicarte
