/*
 * Pumps a channel's chunks into a coalescer on a dedicated reader thread. Starting only posts the
 * loop and returns; the loop then awaits one chunk at a time until the stream ends, fails or is
 * cancelled.
 */
#include "PelicarteKit/pane/TerminalOutputProducer.h"

#include <QCoro/QCoroTask>

namespace pelicarte {

namespace {

QCoro::Task<void> produce(std::shared_ptr<TerminalChunkStream> stream,
                          std::shared_ptr<TerminalChunkCoalescer> coalescer,
                          CancellationToken cancellation) {
    try {
        while (!cancellation.isCancelled()) {
            std::optional<QByteArray> chunk = co_await stream->next();
            // Cancellation is checked again after the wait, so a chunk that arrives too late is
            // dropped.
            if (!chunk || cancellation.isCancelled())
                break;
            coalescer->append(*chunk);
        }
    } catch (...) {
        // A stream that ended with an error ends like any other.
    }
    // Reached by every way out of the loop, so the consumer is not left waiting for more.
    coalescer->finish();
}

} // namespace

TerminalOutputProducer::TerminalOutputProducer() : m_thread("pane-reader") {}

void TerminalOutputProducer::start(std::shared_ptr<TerminalChunkStream> stream,
                                   std::shared_ptr<TerminalChunkCoalescer> coalescer,
                                   CancellationToken cancellation) {
    // The coroutine takes its arguments by value, so its frame keeps them alive after this closure
    // is gone.
    m_thread.post(
        [stream = std::move(stream), coalescer = std::move(coalescer),
         cancellation = std::move(cancellation)] { produce(stream, coalescer, cancellation); });
}

} // namespace pelicarte
