/*
 * Passes the live session counts through from the wrapped reading, beside the written history.
 */
#include "support/model/RecordedPerformanceHistory.h"

#include "PelicarteKit/performancehistory/LiveSessionCounts.h"

namespace pelicarte::testing {

LiveSessionCounts RecordedPerformanceHistory::liveSessionCounts() const {
    return m_live.liveSessionCounts();
}

} // namespace pelicarte::testing
