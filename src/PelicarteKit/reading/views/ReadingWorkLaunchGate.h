#pragma once

#include <memory>
#include <mutex>

namespace pelicarte {

class ReadingWork;

// Makes a cancellation that comes while a refresh's fetch is being made still reach it: whichever
// of the two comes second cancels the fetch. Cancellation may come from any thread; nothing is
// called under the lock.
class ReadingWorkLaunchGate {
public:
    void install(std::shared_ptr<ReadingWork> work);
    void requestCancellation();

private:
    std::mutex m_lock;
    bool m_cancellationRequested = false;
    std::shared_ptr<ReadingWork> m_work;
};

} // namespace pelicarte
