/*
 * Queues inbound chunks for a coroutine that suspends only when there is nothing to deliver. A
 * push first offers its chunk to the receiver if the consumer is waiting, and queues it if
 * refused. Push, finish and stopWaiting change the state through wake, which also resumes the
 * consumer. Buffered chunks are delivered before the finishing error or the end.
 */
#include "PelicarteCore/channel/TerminalChunkStream.h"

namespace pelicarte {

// Suspends only while the stream has nothing to give; the producer then resumes it.
class TerminalChunkStream::NextChunk {
public:
    explicit NextChunk(TerminalChunkStream& stream) : m_stream(stream) {}

    bool await_ready() const {
        const std::lock_guard guard(m_stream.m_lock);
        return m_stream.hasSomethingLocked();
    }
    bool await_suspend(std::coroutine_handle<> handle) {
        const std::lock_guard guard(m_stream.m_lock);
        // A producer may have acted since await_ready; without this second look the coroutine
        // could sleep beside a waiting chunk. Answering false lets it run on at once.
        if (m_stream.hasSomethingLocked())
            return false;
        m_stream.m_waiter = handle;
        m_stream.m_waiterThread = AwaitingThread::current();
        return true;
    }
    std::optional<QByteArray> await_resume() {
        const std::lock_guard guard(m_stream.m_lock);
        if (!m_stream.m_chunks.empty()) {
            QByteArray chunk = std::move(m_stream.m_chunks.front());
            m_stream.m_chunks.pop_front();
            return chunk;
        }
        // The error stays stored, so a later next() throws it again.
        if (m_stream.m_error)
            std::rethrow_exception(m_stream.m_error);
        return std::nullopt;
    }

private:
    TerminalChunkStream& m_stream;
};

TerminalChunkStream::TerminalChunkStream(std::optional<std::size_t> capacity)
    : m_capacity(capacity) {}

bool TerminalChunkStream::hasSomethingLocked() const {
    return !m_chunks.empty() || m_finished || m_consumerLeft;
}

template <typename Change> void TerminalChunkStream::wake(Change change) {
    std::coroutine_handle<> waiter;
    AwaitingThread waiterThread;
    {
        const std::lock_guard guard(m_lock);
        change();
        if (hasSomethingLocked()) {
            // Taking the handle out under the lock keeps two producers from resuming the same
            // coroutine.
            waiter = std::exchange(m_waiter, nullptr);
            waiterThread = m_waiterThread;
        }
    }
    // await_resume locks the same mutex, so resuming inside the block above could deadlock.
    if (waiter)
        waiterThread.resume(waiter);
}

void TerminalChunkStream::setReceiver(Receiver receiver) {
    const std::lock_guard guard(m_lock);
    // Shared ownership lets a push call the receiver outside the lock even if it is replaced
    // meanwhile, so an old receiver may still be running after this returns.
    m_receiver = receiver ? std::make_shared<const Receiver>(std::move(receiver)) : nullptr;
}

void TerminalChunkStream::push(QByteArray chunk) {
    std::shared_ptr<const Receiver> receiver;
    {
        // A waiting consumer has read everything before this chunk.
        const std::lock_guard guard(m_lock);
        if (m_waiter)
            receiver = m_receiver;
    }
    if (receiver && (*receiver)(chunk))
        return;
    wake([&] {
        if (m_finished)
            return;
        m_chunks.push_back(std::move(chunk));
        // With a capacity of 2, a third chunk pushes out the oldest and the dropped count rises by
        // one.
        if (m_capacity && m_chunks.size() > *m_capacity) {
            m_chunks.pop_front();
            ++m_dropped;
        }
    });
}

void TerminalChunkStream::finish(std::exception_ptr error) {
    wake([&] {
        // The first finish wins; a later one cannot change or add an error.
        if (m_finished)
            return;
        m_finished = true;
        m_error = std::move(error);
    });
}

void TerminalChunkStream::stopWaiting() {
    // Nothing clears this flag, so no later next() suspends, though pushed chunks are still
    // queued.
    wake([&] { m_consumerLeft = true; });
}

QCoro::Task<std::optional<QByteArray>> TerminalChunkStream::next() {
    co_return co_await NextChunk(*this);
}

std::size_t TerminalChunkStream::bufferedChunkCount() const {
    const std::lock_guard guard(m_lock);
    return m_chunks.size();
}

std::size_t TerminalChunkStream::droppedChunkCount() const {
    const std::lock_guard guard(m_lock);
    return m_dropped;
}

} // namespace pelicarte
