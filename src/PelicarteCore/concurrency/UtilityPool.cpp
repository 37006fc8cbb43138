/*
 * Creates each low-priority pool on first use and hands out the same one afterwards. The pools are
 * held by plain pointers, so no destructor waits for their threads during static teardown.
 */
#include "PelicarteCore/concurrency/UtilityPool.h"

namespace pelicarte {

// Both live until the process ends, as the global pool does.
QThreadPool& utilityPool() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setThreadPriority(QThread::LowPriority);
        return made;
    }();
    return *pool;
}

namespace {

QThreadPool* serialPool(QThread::Priority priority) {
    auto* made = new QThreadPool;
    // One thread means that two jobs of the same pool never overlap.
    made->setMaxThreadCount(1);
    made->setThreadPriority(priority);
    return made;
}

} // namespace

QThreadPool& backgroundWriterPool() {
    static QThreadPool* const pool = serialPool(QThread::LowestPriority);
    return *pool;
}

QThreadPool& performanceTrackerPool() {
    static QThreadPool* const pool = serialPool(QThread::LowPriority);
    return *pool;
}

} // namespace pelicarte
