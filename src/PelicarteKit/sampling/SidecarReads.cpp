#include "PelicarteKit/sampling/SidecarReads.h"

namespace pelicarte {

QCoro::Task<SidecarReads> SidecarReads::read(TmuxService service,
                                             std::shared_ptr<PaneBindingMemory> filesMemory,
                                             CancellationToken cancellation) {
    auto titles = service.discoverSidecarTitles(cancellation);
    auto ids = service.discoverAgentSessionIds(std::move(filesMemory), cancellation);
    SidecarReads reads;
    try {
        reads.sidecars = co_await std::move(titles);
    } catch (...) {
    }
    try {
        reads.agentIds = co_await std::move(ids);
    } catch (const CancellationError&) {
        reads.agentIdsCancelled = true;
    } catch (...) {
    }
    co_return reads;
}

} // namespace pelicarte
