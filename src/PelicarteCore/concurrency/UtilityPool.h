#pragma once

#include <QThreadPool>

namespace pelicarte {

// The model's own low-priority threads for text work (classifying, parsing, cleaning), so it
// yields to the interface.
QThreadPool& utilityPool();
// One background thread for local file work nobody waits for, so two samples written at once
// never prune or create the same folder side by side.
QThreadPool& backgroundWriterPool();
// The performance tracker's one thread: its records, saves and reads run there in order.
QThreadPool& performanceTrackerPool();

} // namespace pelicarte
