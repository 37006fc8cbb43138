/*
 * Collects a terminal stream's output chunk by chunk into one reading, with a timer racing the
 * reads.
 */
#include "support/TerminalReading.h"

#include <QTimer>

#include <stdexcept>

namespace pelicarte::testing {

QCoro::Task<TerminalReading> readTerminalUntil(std::shared_ptr<TerminalChunkStream> stream,
                                               QByteArray wanted, int timeoutMs) {
    QTimer guard;
    guard.setSingleShot(true);
    // The capture shares ownership of the stream, so it is still there whenever the timeout fires.
    QObject::connect(&guard, &QTimer::timeout, [stream] {
        stream->finish(std::make_exception_ptr(std::runtime_error("timed out reading")));
    });
    guard.start(timeoutMs);
    TerminalReading reading;
    // The whole text is searched, not the newest chunk, so "ready" arriving as "rea" and "dy" is
    // found.
    while (wanted.isEmpty() || !reading.text.contains(wanted)) {
        auto nextChunk = stream->next();
        const auto chunk = co_await std::move(nextChunk);
        if (!chunk) {
            reading.ended = true;
            break;
        }
        reading.text += *chunk;
    }
    co_return reading;
}

} // namespace pelicarte::testing
