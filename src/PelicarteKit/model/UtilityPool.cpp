#include "PelicarteKit/model/UtilityPool.h"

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

QThreadPool& backgroundWriterPool() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        made->setThreadPriority(QThread::LowestPriority);
        return made;
    }();
    return *pool;
}

} // namespace pelicarte
