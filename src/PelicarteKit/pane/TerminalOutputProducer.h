#pragma once

#include "PelicarteKit/pane/PaneWorkerThread.h"
#include "PelicarteKit/pane/TerminalPumpWake.h"

#include "PelicarteCore/channel/TerminalChunkCoalescer.h"
#include "PelicarteCore/channel/TerminalChunkStream.h"
#include "PelicarteCore/concurrency/CancellationToken.h"

#include <memory>

namespace pelicarte {

// Reads one channel's stream into a coalescer on the pane's reader thread, and marks the
// coalescer finished when the stream ends or the reading is cancelled; tells the pump's wake of
// each. Never touches the model.
class TerminalOutputProducer {
public:
    TerminalOutputProducer();

    void start(std::shared_ptr<TerminalChunkStream> stream,
               std::shared_ptr<TerminalChunkCoalescer> coalescer,
               std::shared_ptr<TerminalPumpWake> wake, CancellationToken cancellation);

private:
    PaneWorkerThread m_thread;
};

} // namespace pelicarte
