#pragma once

#include "PelicarteCore/channel/TerminalChunkStream.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <memory>

namespace pelicarte::testing {

// What a terminal stream delivered, and whether it ended.
struct TerminalReading {
    QByteArray text;
    bool ended = false;
};

// Reads until the text contains `wanted` (or, with an empty `wanted`, until the stream ends).
// A guard ends the stream with an error after timeoutMs, so a test never hangs.
QCoro::Task<TerminalReading> readTerminalUntil(std::shared_ptr<TerminalChunkStream> stream,
                                               QByteArray wanted, int timeoutMs);

} // namespace pelicarte::testing
