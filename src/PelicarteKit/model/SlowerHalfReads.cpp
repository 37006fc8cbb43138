/*
 * Runs the sidecar reads and the session listing over one service and gathers both into one
 * result.
 */
#include "PelicarteKit/model/SlowerHalfReads.h"

#include "PelicarteCore/concurrency/NoneOnFailure.h"

namespace pelicarte {

QCoro::Task<SlowerHalfReads> SlowerHalfReads::read(TmuxService service,
                                                   std::shared_ptr<PaneBindingMemory> filesMemory,
                                                   CancellationToken cancellation) {
    // Both tasks start before either is awaited, so their waits can overlap.
    auto sidecars = SidecarReads::read(service, std::move(filesMemory), cancellation);
    auto listing = noneOnFailure(service.listSessions(cancellation));
    SlowerHalfReads reads;
    try {
        reads.listing = co_await std::move(listing);
    } catch (const CancellationError&) {
        // Kept as a flag rather than rethrown, so the sidecars are still awaited.
        reads.listingCancelled = true;
    }
    reads.sidecars = co_await std::move(sidecars);
    co_return reads;
}

} // namespace pelicarte
