#pragma once

#include "PelicarteKit/sampling/SidecarReads.h"

#include "PelicarteCore/concurrency/TakingTurns.h"
#include "PelicarteCore/model/TmuxSession.h"

namespace pelicarte {

// What the slower half of a status sweep reads from the server: the listing (none when it
// failed), the sidecar pass's reads and the child-count pass's, all from one command. The sweep
// starts it beside its pane sample; as the sidecar pass may capture panes, the command waits for
// its turn among the server's captures.
struct SlowerHalfReads {
    std::optional<QList<TmuxSession>> listing;
    bool listingCancelled = false;
    SidecarReads sidecars;
    TmuxService::PaneExtras extras;

    // The task holds its own service, so it may outlive its caller's.
    static QCoro::Task<SlowerHalfReads> read(TmuxService service,
                                             std::shared_ptr<PaneBindingMemory> filesMemory,
                                             std::shared_ptr<PaneBindingMemory> bindingsMemory,
                                             std::shared_ptr<PaneBindingMemory> titlesMemory,
                                             std::shared_ptr<AgentListMemory> agentListMemory,
                                             std::shared_ptr<TakingTurns> captureTurns,
                                             CancellationToken cancellation);
};

} // namespace pelicarte
