#pragma once

#include "ManualSleeper.h"

#include "PelicarteCore/concurrency/UtilityPool.h"

namespace pelicarte::testing {

// The tracker records on its own thread: waits for it, then for the model to take the result.
inline void settleTrackerThread() {
    ManualSleeper::drain();
    performanceTrackerPool().waitForDone();
    ManualSleeper::drain();
}

} // namespace pelicarte::testing
