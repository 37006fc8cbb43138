#pragma once

#include "PelicarteCore/concurrency/AwaitingThread.h"

#include <QByteArray>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pelicarte {

// A terminal channel's inbound bytes: chunks pushed by the channel (from any thread) and read by
// one consumer coroutine, which resumes on its own thread. With a capacity, only the newest
// chunks are kept when the consumer lags, so a stalled reader never grows memory without bound.
class TerminalChunkStream {
public:
    explicit TerminalChunkStream(std::optional<std::size_t> capacity = std::nullopt);
    TerminalChunkStream(const TerminalChunkStream&) = delete;
    TerminalChunkStream& operator=(const TerminalChunkStream&) = delete;

    // Takes a chunk on the pushing thread while the consumer waits with nothing buffered, sparing
    // it the hop to the consumer's thread; answers false to leave the chunk to the consumer. Only
    // for a stream pushed to from one thread at a time, or chunks could pass each other.
    using Receiver = std::function<bool(const QByteArray&)>;
    void setReceiver(Receiver receiver);

    // Producer side. Pushes after finish are ignored.
    void push(QByteArray chunk);
    // Ends the stream: normally, or with an error that the consumer sees after the last chunk.
    void finish(std::exception_ptr error = nullptr);

    // Consumer side: the next chunk, or none once the stream finished normally; throws the
    // finishing error instead. One consumer at a time.
    QCoro::Task<std::optional<QByteArray>> next();
    // The consumer gives up reading (from any thread): a next() waiting on a silent stream
    // returns none at once, as do later ones once nothing is buffered.
    void stopWaiting();

    std::size_t bufferedChunkCount() const;
    std::size_t droppedChunkCount() const;

private:
    class NextChunk;

    bool hasSomethingLocked() const;
    // Applies a change under the lock, then resumes a waiting consumer outside it.
    template <typename Change> void wake(Change change);

    std::optional<std::size_t> m_capacity;
    mutable std::mutex m_lock;
    std::deque<QByteArray> m_chunks;
    bool m_finished = false;
    bool m_consumerLeft = false;
    std::exception_ptr m_error;
    std::size_t m_dropped = 0;
    std::shared_ptr<const Receiver> m_receiver;
    std::coroutine_handle<> m_waiter;
    AwaitingThread m_waiterThread;
};

} // namespace pelicarte
