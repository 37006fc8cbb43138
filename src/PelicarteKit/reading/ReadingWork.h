#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/reading/ReadingViewState.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pelicarte {

// The fetch of one refresh: launched once, watched by the deadline race and by the lease that
// must stay held until it ends. It never fails: an error or a cancellation before the start
// yields the loading placeholder. GUI thread only, except cancel().
class ReadingWork : public std::enable_shared_from_this<ReadingWork> {
public:
    using Operation = std::function<QCoro::Task<ReadingViewState>(CancellationToken)>;

    explicit ReadingWork(Operation operation);

    // Starts the operation, unless the work was cancelled before.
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

    Operation m_operation;
    CancellationToken m_cancellation;
    std::optional<ReadingViewState> m_value;
    std::vector<std::function<void(const ReadingViewState&)>> m_callbacks;
};

} // namespace pelicarte
