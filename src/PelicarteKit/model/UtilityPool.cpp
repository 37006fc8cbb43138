#include "PelicarteKit/model/UtilityPool.h"

namespace pelicarte {

QThreadPool& utilityPool() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool; // lives until the process ends, as the global pool does
        made->setThreadPriority(QThread::LowPriority);
        return made;
    }();
    return *pool;
}

} // namespace pelicarte
