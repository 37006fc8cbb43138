#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/performancehistory/PerformanceHistoryReading.h"

#include <QObject>

namespace pelicarte::testing {

// The performance page's figures over a history the test writes (one it could not have recorded:
// a day of seconds, an oldest snapshot dropped), with the live counts of the real service.
class RecordedPerformanceHistory final : public PerformanceHistoryReading {
public:
    explicit RecordedPerformanceHistory(const PerformanceHistoryReading& live) : m_live(live) {}

    const Published<QList<PerformanceSnapshot>>& performanceSnapshots() const override {
        return m_history;
    }
    LiveSessionCounts liveSessionCounts() const override;
    Published<QList<PerformanceSnapshot>>& history() { return m_history; }

private:
    const PerformanceHistoryReading& m_live;
    QObject m_owner;
    Published<QList<PerformanceSnapshot>> m_history{&m_owner, {}};
};

} // namespace pelicarte::testing
