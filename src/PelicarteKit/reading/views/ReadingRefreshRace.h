#pragma once

#include "PelicarteKit/reading/views/ReadingRefreshRaceResult.h"

#include "PelicarteCore/concurrency/CrossThreadResult.h"
#include "PelicarteCore/concurrency/TaskHandle.h"

#include <memory>
#include <mutex>
#include <optional>

namespace pelicarte {

// One fetch against its deadline: the first finish decides, and the waiting caller is resumed
// exactly once with it, whether it was installed before or after. Finishes may come from any
// thread (a cancellation handler); nothing is called under the lock.
class ReadingRefreshRace {
public:
    using Continuation = std::shared_ptr<CrossThreadResult<ReadingRefreshRaceResult>>;

    // False when the result was already decided: the continuation then has it at once.
    bool install(Continuation continuation);
    // A deadline arriving after the decision is cancelled at once.
    void setDeadline(TaskHandle deadline);
    void finish(ReadingRefreshRaceResult result);

private:
    std::mutex m_lock;
    std::optional<ReadingRefreshRaceResult> m_result;
    Continuation m_continuation;
    std::optional<TaskHandle> m_deadline;
};

} // namespace pelicarte
