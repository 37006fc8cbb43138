#pragma once

#include "PelicarteCore/diagnostics/MemoryFootprintReading.h"
#include "PelicarteCore/diagnostics/MemoryWatermarkTracker.h"

#include <QDateTime>

#include <functional>
#include <optional>

class QSettings;

namespace pelicarte {

// Ties the tracker to a footprint reader (which outlives it), the settings store (which keeps this
// run's peak for the next launch) and an output for watermark events. Called from one place at a
// time.
class MemoryWatermarkSampler {
public:
    using EmitContext = std::function<void(const TelemetryContext&)>;

    MemoryWatermarkSampler(QSettings& defaults, QDateTime startedAt,
                           const MemoryFootprintReading& footprint);

    // `emitContext` receives one context per newly crossed threshold, ascending, before this
    // returns.
    void sample(int openPanes, int readingOverlays, const QDateTime& now,
                const EmitContext& emitContext);

    const MemoryWatermarkTracker& tracker() const { return m_tracker; }

private:
    MemoryWatermarkTracker m_tracker;
    const MemoryFootprintReading& m_footprint;
    QSettings& m_defaults;
    QDateTime m_startedAt;
};

} // namespace pelicarte
