#pragma once

#include "PelicarteKit/screens/pane/PaneWorkerThread.h"
#include "PelicarteKit/screens/pane/TerminalPumpWake.h"

#include "PelicarteCore/channel/TerminalChunkCoalescer.h"
#include "PelicarteCore/channel/TerminalChunkStream.h"
#include "PelicarteCore/concurrency/CancellationToken.h"

#include <memory>

namespace pelicarte {

// Reads one channel's stream into a coalescer, and marks the coalescer finished when the stream
// ends or the reading is cancelled; tells the pump's wake of each. Output that fits the backlog
// goes in on the channel's thread; a chunk that waits for room waits on the pane's reader thread,
// never on the channel's. Never touches the model.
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
