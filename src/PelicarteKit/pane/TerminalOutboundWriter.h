#pragma once

#include "PelicarteKit/pane/PaneWorkerThread.h"

#include <QCoro/QCoroTask>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace pelicarte {

// The one ordered road of a pane's bytes to its channel: typed keys, emulator replies, editing
// chords and programmatic text are written one after another in the order they were queued, on
// a thread of the pane's own, so a write that waits for a slow reader never stalls the GUI.
class TerminalOutboundWriter {
public:
    // Runs on the writer thread; reports its own failures.
    using Write = std::function<QCoro::Task<void>()>;

    TerminalOutboundWriter();

    void enqueue(Write write);

private:
    struct Queue {
        std::mutex lock;
        std::deque<Write> writes;
        bool draining = false;
    };

    static QCoro::Task<void> drain(std::shared_ptr<Queue> queue);

    const std::shared_ptr<Queue> m_queue = std::make_shared<Queue>();
    PaneWorkerThread m_thread;
};

} // namespace pelicarte
