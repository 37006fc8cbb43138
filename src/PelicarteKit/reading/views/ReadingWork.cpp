/*
 * Runs one asynchronous fetch and passes its result to the waiting callbacks; each path through
 * run ends in finish.
 */
#include "PelicarteKit/reading/views/ReadingWork.h"

#include "PelicarteKit/reading/ReadingStateFetching.h"

namespace pelicarte {

ReadingWork::ReadingWork(ReadingStateFetching& fetches, SessionStateKey key)
    : m_fetches(fetches), m_key(std::move(key)) {}

void ReadingWork::launch() {
    // The coroutine keeps the work alive and frees itself when it ends.
    run(shared_from_this());
}

QCoro::Task<void> ReadingWork::run(std::shared_ptr<ReadingWork> self) {
    if (self->isCancelled()) {
        self->finish(placeholder());
        co_return;
    }
    // Set beforehand, so a fetch that throws leaves the placeholder as the result.
    ReadingViewState value = placeholder();
    try {
        const SessionStateKey& key = self->m_key;
        value = co_await self->m_fetches.readingViewState(
            key.serverId, key.sessionName, key.socketName,
            AppModelTaskScope().withCancellation(self->m_cancellation));
    } catch (...) {
    }
    self->finish(std::move(value));
}

void ReadingWork::finish(ReadingViewState value) {
    // Stored before the callbacks run, so one that calls whenFinished again is answered at once;
    // the exchange empties the list before the loop.
    m_value = std::move(value);
    for (const auto& callback : std::exchange(m_callbacks, {}))
        callback(*m_value);
}

void ReadingWork::whenFinished(std::function<void(const ReadingViewState&)> callback) {
    if (m_value)
        callback(*m_value);
    else
        m_callbacks.push_back(std::move(callback));
}

ReadingViewState ReadingWork::placeholder() {
    return {{ReadingViewContent::Loading{}}, false, std::nullopt, {}, {}, 0, 0, false, false};
}

} // namespace pelicarte
