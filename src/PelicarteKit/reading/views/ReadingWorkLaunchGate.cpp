/*
 * Pairs one work with a cancellation request that may arrive before or after it.
 */
#include "PelicarteKit/reading/views/ReadingWorkLaunchGate.h"

#include "PelicarteKit/reading/views/ReadingWork.h"

namespace pelicarte {

void ReadingWorkLaunchGate::install(std::shared_ptr<ReadingWork> work) {
    bool cancelled = false;
    {
        const std::lock_guard guard(m_lock);
        // Storing the work and reading the flag under one lock leaves no gap for a request to slip
        // through.
        m_work = work;
        cancelled = m_cancellationRequested;
    }
    if (cancelled)
        work->cancel();
}

void ReadingWorkLaunchGate::requestCancellation() {
    std::shared_ptr<ReadingWork> work;
    {
        const std::lock_guard guard(m_lock);
        m_cancellationRequested = true;
        work = m_work;
    }
    if (work)
        work->cancel();
}

} // namespace pelicarte
