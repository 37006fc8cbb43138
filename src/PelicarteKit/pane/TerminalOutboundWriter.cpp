#include "PelicarteKit/pane/TerminalOutboundWriter.h"

namespace pelicarte {

TerminalOutboundWriter::TerminalOutboundWriter() : m_thread("pane-writer") {}

void TerminalOutboundWriter::enqueue(Write write) {
    bool start = false;
    {
        const std::lock_guard guard(m_queue->lock);
        m_queue->writes.push_back(std::move(write));
        start = !std::exchange(m_queue->draining, true);
    }
    if (start)
        m_thread.post([queue = m_queue] { drain(queue); });
}

QCoro::Task<void> TerminalOutboundWriter::drain(std::shared_ptr<Queue> queue) {
    for (;;) {
        Write next;
        {
            const std::lock_guard guard(queue->lock);
            if (queue->writes.empty()) {
                queue->draining = false;
                co_return;
            }
            next = std::move(queue->writes.front());
            queue->writes.pop_front();
        }
        try {
            co_await next();
        } catch (...) {
        }
    }
}

} // namespace pelicarte
