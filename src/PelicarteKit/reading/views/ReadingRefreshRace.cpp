/*
 * Settles a race between a fetch, its deadline and a cancellation, whichever order the calls
 * arrive in. Each method reads or changes the shared state under the lock and acts on what it took
 * out after unlocking.
 */
#include "PelicarteKit/reading/views/ReadingRefreshRace.h"

namespace pelicarte {

bool ReadingRefreshRace::install(Continuation continuation) {
    std::optional<ReadingRefreshRaceResult> decided;
    {
        // Testing and storing under one lock keeps a finish from slipping in between and leaving
        // the continuation unresumed.
        const std::lock_guard guard(m_lock);
        if (m_result)
            decided = m_result;
        else
            m_continuation = continuation;
    }
    if (!decided)
        return true;
    continuation->deliverValue(std::move(*decided));
    return false;
}

void ReadingRefreshRace::setDeadline(TaskHandle deadline) {
    {
        const std::lock_guard guard(m_lock);
        if (!m_result) {
            m_deadline = std::move(deadline);
            return;
        }
    }
    deadline.cancel();
}

void ReadingRefreshRace::finish(ReadingRefreshRaceResult result) {
    Continuation continuation;
    std::optional<TaskHandle> deadline;
    {
        const std::lock_guard guard(m_lock);
        if (m_result)
            return;
        // Copied rather than moved, because the result is delivered below and also kept for a
        // later install.
        m_result = result;
        continuation = std::exchange(m_continuation, nullptr);
        deadline = std::exchange(m_deadline, std::nullopt);
    }
    // A time-out is the deadline itself finishing.
    if (deadline && !result.isTimedOut())
        deadline->cancel();
    if (continuation)
        continuation->deliverValue(std::move(result));
}

} // namespace pelicarte
