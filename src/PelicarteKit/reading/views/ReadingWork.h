#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteCore/reading/ReadingViewState.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pelicarte {

class ReadingStateFetching;

// The fetch of one refresh: launched once, watched by the deadline race and by the lease that
// must stay held until it ends. It never fails: an error or a cancellation before the start
// yields the loading placeholder. GUI thread only, except cancel().
class ReadingWork : public std::enable_shared_from_this<ReadingWork> {
public:
    // The fetch of the session's state through fetches, which outlive the work.
    ReadingWork(ReadingStateFetching& fetches, SessionStateKey key);

    // Starts the fetch, unless the work was cancelled before.
    void launch();
    // Any thread.
    void cancel() const { m_cancellation.cancel(); }
    bool isCancelled() const { return m_cancellation.isCancelled(); }
    bool isFinished() const { return m_value.has_value(); }
    // Runs with the value once the work has ended; at once when it already has.
    void whenFinished(std::function<void(const ReadingViewState&)> callback);

    // Content loading, nothing else set.
    static ReadingViewState placeholder();

private:
    static QCoro::Task<void> run(std::shared_ptr<ReadingWork> self);
    void finish(ReadingViewState value);

    ReadingStateFetching& m_fetches;
    const SessionStateKey m_key;
    CancellationToken m_cancellation;
    std::optional<ReadingViewState> m_value;
    std::vector<std::function<void(const ReadingViewState&)>> m_callbacks;
};

} // namespace pelicarte
