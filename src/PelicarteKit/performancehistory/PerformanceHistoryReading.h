#pragma once

#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/PerformanceSnapshot.h"

#include <QList>

namespace pelicarte {

struct LiveSessionCounts;

// What the performance page draws: the snapshots kept, oldest first, and the counts of now.
class PerformanceHistoryReading {
public:
    virtual const Published<QList<PerformanceSnapshot>>& performanceSnapshots() const = 0;
    virtual LiveSessionCounts liveSessionCounts() const = 0;

protected:
    ~PerformanceHistoryReading() = default;
};

} // namespace pelicarte
