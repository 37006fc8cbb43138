/*
 * Takes one footprint reading per call, feeds it to the tracker, saves the peak and reports new
 * crossings through the callback. An absent reading ends the call before the tracker or the
 * settings change.
 */
#include "PelicarteCore/diagnostics/MemoryWatermarkSampler.h"

#include <QSettings>

#include <algorithm>

namespace pelicarte {

MemoryWatermarkSampler::MemoryWatermarkSampler(QSettings& defaults, QDateTime startedAt,
                                               const MemoryFootprintReading& footprint)
    : m_footprint(footprint), m_defaults(defaults), m_startedAt(std::move(startedAt)) {}

void MemoryWatermarkSampler::sample(int openPanes, int readingOverlays, const QDateTime& now,
                                    const EmitContext& emitContext) {
    const std::optional<quint64> footprint = m_footprint.footprintBytes();
    if (!footprint)
        return;
    const QList<int> crossed = m_tracker.record(*footprint);
    // Saved before the crossing check, so the peak is stored even when no threshold fires.
    m_defaults.setValue(MemoryWatermarkTracker::lastRunPeakFootprintGBDefaultsKey,
                        m_tracker.peakFootprintGB());
    if (crossed.isEmpty())
        return;
    // Whole minutes, rounded down: 150000 ms gives 2. A clock set back gives a negative span,
    // which is held at 0.
    const qint64 uptimeMinutes = std::max<qint64>(m_startedAt.msecsTo(now) / 60000, 0);
    for (const int threshold : crossed)
        emitContext(MemoryWatermarkTracker::eventContext(*footprint, threshold, openPanes,
                                                         readingOverlays, uptimeMinutes));
}

} // namespace pelicarte
