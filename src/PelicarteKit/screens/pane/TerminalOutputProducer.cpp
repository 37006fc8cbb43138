#include "PelicarteKit/screens/pane/TerminalOutputProducer.h"

#include <QCoro/QCoroTask>

namespace pelicarte {

namespace {

// How long a chunk waits for the pump to make room in a full backlog before it overflows it, and
// the slices in which the wait looks for a cancellation.
constexpr std::chrono::milliseconds producerRoomWait{250};
constexpr std::chrono::milliseconds producerRoomWaitSlice{10};

// What the stream kept while this thread was not running comes in a burst, faster than any pump
// drains: it waits for room rather than overflow a backlog that the pump is still draining. Only
// a pump that made no room for a while (its event loop stalled) meets the overflow and its
// recovery.
void producerAwaitRoom(TerminalChunkCoalescer& coalescer, qsizetype bytes,
                       const CancellationToken& cancellation) {
    for (auto waited = std::chrono::milliseconds(0);
         waited < producerRoomWait && !cancellation.isCancelled() &&
         !coalescer.waitForRoom(bytes, producerRoomWaitSlice);
         waited += producerRoomWaitSlice) {
    }
}

QCoro::Task<void> produce(std::shared_ptr<TerminalChunkStream> stream,
                          std::shared_ptr<TerminalChunkCoalescer> coalescer,
                          std::shared_ptr<TerminalPumpWake> wake, CancellationToken cancellation) {
    try {
        while (!cancellation.isCancelled()) {
            std::optional<QByteArray> chunk = co_await stream->next();
            if (!chunk || cancellation.isCancelled())
                break;
            producerAwaitRoom(*coalescer, chunk->size(), cancellation);
            coalescer->append(*chunk);
            wake->noteOutput();
        }
    } catch (...) {
        // A stream that ended with an error ends like any other.
    }
    stream->setReceiver(nullptr);
    coalescer->finish();
    wake->noteOutput();
}

} // namespace

TerminalOutputProducer::TerminalOutputProducer() : m_thread("pane-reader") {}

void TerminalOutputProducer::start(std::shared_ptr<TerminalChunkStream> stream,
                                   std::shared_ptr<TerminalChunkCoalescer> coalescer,
                                   std::shared_ptr<TerminalPumpWake> wake,
                                   CancellationToken cancellation) {
    // Output that fits the backlog goes in on the channel's own thread, as it arrives; only a
    // chunk that would have to wait for room, and what follows it, takes the reader thread.
    stream->setReceiver([coalescer, wake, cancellation](const QByteArray& chunk) {
        if (cancellation.isCancelled() || !coalescer->waitForRoom(chunk.size(), {}))
            return false;
        coalescer->append(chunk);
        wake->noteOutput();
        return true;
    });
    // A silent stream would hold the reading, and its frame, past the end of its thread.
    cancellation.onCancel([weak = std::weak_ptr(stream)] {
        if (const auto reading = weak.lock())
            reading->stopWaiting();
    });
    m_thread.post([stream = std::move(stream), coalescer = std::move(coalescer),
                   wake = std::move(wake), cancellation = std::move(cancellation)] {
        produce(stream, coalescer, wake, cancellation);
    });
}

} // namespace pelicarte
