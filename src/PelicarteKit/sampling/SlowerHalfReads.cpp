#include "PelicarteKit/sampling/SlowerHalfReads.h"

namespace pelicarte {

QCoro::Task<SlowerHalfReads>
SlowerHalfReads::read(TmuxService service, std::shared_ptr<PaneBindingMemory> filesMemory,
                      std::shared_ptr<PaneBindingMemory> bindingsMemory,
                      std::shared_ptr<PaneBindingMemory> titlesMemory,
                      std::shared_ptr<AgentListMemory> agentListMemory,
                      std::shared_ptr<TakingTurns> captureTurns, CancellationToken cancellation) {
    SlowerHalfReads reads;
    const TakingTurns::Turn turn = co_await captureTurns->take();
    // A sweep that ended while these waited their turn no longer reads them.
    if (cancellation.isCancelled()) {
        reads.listingCancelled = true;
        reads.sidecars.agentIdsCancelled = true;
        co_return reads;
    }
    try {
        TmuxService::DiscoveryRound round = co_await service.discoveryRound(
            std::move(filesMemory), std::move(bindingsMemory), std::move(titlesMemory),
            std::move(agentListMemory), cancellation);
        reads.listing = std::move(round.listing);
        reads.sidecars.sidecars = std::move(round.sidecars);
        reads.sidecars.agentIds = std::move(round.agentIds);
        reads.extras = std::move(round.extras);
    } catch (const CancellationError&) {
        reads.listingCancelled = true;
        reads.sidecars.agentIdsCancelled = true;
    } catch (...) {
    }
    co_return reads;
}

} // namespace pelicarte
