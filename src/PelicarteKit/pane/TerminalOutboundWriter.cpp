/*
 * Writes queued bytes strictly one after another. Enqueueing starts a drain coroutine if none is
 * running, and the drain awaits each write before taking the next. A channel send hops to the
 * writer thread and signals its end through a timer on the calling thread, where the coroutine
 * resumes.
 */
#include "PelicarteKit/pane/TerminalOutboundWriter.h"

#include "PelicarteCore/concurrency/TimerTimeout.h"

#include <QTimer>

namespace pelicarte {

namespace {

// Runs on the writer thread; rings `done` on its own (GUI) thread when the write ended.
QCoro::Task<void> sendAndRing(std::shared_ptr<SSHTerminalChannel> channel, QByteArray bytes,
                              std::shared_ptr<QTimer> done,
                              std::shared_ptr<std::exception_ptr> error) {
    try {
        co_await channel->send(bytes);
    } catch (...) {
        *error = std::current_exception();
    }
    // The timer is only ever released on its own thread: this side keeps no reference.
    QTimer* const ring = done.get();
    QMetaObject::invokeMethod(
        ring, [done = std::move(done)] { done->start(); }, Qt::QueuedConnection);
}

} // namespace

TerminalOutboundWriter::TerminalOutboundWriter() = default;

void TerminalOutboundWriter::enqueue(Write write) {
    m_state->writes.push_back(std::move(write));
    // Only the call that flips the flag starts a drain. Two concurrent drains would let a later
    // write overtake one still waiting.
    if (!std::exchange(m_state->draining, true))
        drain(m_state);
}

void TerminalOutboundWriter::enqueueSend(std::shared_ptr<SSHTerminalChannel> channel,
                                         QByteArray bytes, Completion completion) {
    // Held weakly because the closure is stored in the state's own queue; a strong pointer would
    // form a cycle.
    enqueue([state = std::weak_ptr(m_state), channel = std::move(channel), bytes = std::move(bytes),
             completion = std::move(completion)]() -> QCoro::Task<void> {
        std::exception_ptr error;
        if (const std::shared_ptr<State> alive = state.lock()) {
            try {
                co_await sendOnWriterThread(alive, channel, bytes);
            } catch (...) {
                error = std::current_exception();
            }
        }
        // The error is null after a successful send. The next queued write waits until this
        // callback returns.
        completion(error);
    });
}

QCoro::Task<void> TerminalOutboundWriter::drain(std::shared_ptr<State> state) {
    while (!state->writes.empty()) {
        // Moved out into a local that lives across the await: a coroutine lambda reads its
        // captures from the function object, and the queue may change meanwhile.
        const Write next = std::move(state->writes.front());
        state->writes.pop_front();
        // A write that throws must not end the loop, or the flag would stay set and later writes
        // would never start.
        try {
            co_await next();
        } catch (...) {
        }
    }
    state->draining = false;
}

QCoro::Task<void> TerminalOutboundWriter::sendOnWriterThread(
    std::shared_ptr<State> state, std::shared_ptr<SSHTerminalChannel> channel, QByteArray bytes) {
    // Serves as a cross-thread bell: single shot with a zero interval, it fires on the first event
    // loop pass after being started.
    auto done = std::make_shared<QTimer>();
    done->setSingleShot(true);
    done->setInterval(0);
    auto error = std::make_shared<std::exception_ptr>();
    state->thread.post(
        [channel = std::move(channel), bytes = std::move(bytes), ring = done, error]() mutable {
            sendAndRing(std::move(channel), std::move(bytes), std::move(ring), std::move(error));
        });
    // The start is queued to this thread's event loop, so it cannot fire before the coroutine has
    // suspended here. The error is stored before the ring, which makes it readable afterwards.
    co_await TimerTimeout(*done);
    if (*error)
        std::rethrow_exception(*error);
}

} // namespace pelicarte
