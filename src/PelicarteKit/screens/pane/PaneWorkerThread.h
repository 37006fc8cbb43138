#pragma once

#include <functional>

class QObject;
class QThread;

namespace pelicarte {

// A thread with an event loop for one pane's channel work that may block or run long (reading
// the channel, writing to it). Destroying the handle does not wait: the thread ends once the
// work posted before returns and then deletes itself.
class PaneWorkerThread {
public:
    explicit PaneWorkerThread(const char* name);
    ~PaneWorkerThread();
    PaneWorkerThread(const PaneWorkerThread&) = delete;
    PaneWorkerThread& operator=(const PaneWorkerThread&) = delete;

    // Runs work on the thread, after what was posted before it.
    void post(std::function<void()> work) const;

private:
    QThread* m_thread;
    QObject* m_context;
};

} // namespace pelicarte
