#include "PelicarteKit/model/SlowerHalfReads.h"

#include "PelicarteCore/concurrency/NoneOnFailure.h"

namespace pelicarte {

QCoro::Task<SlowerHalfReads> SlowerHalfReads::read(TmuxService service,
                                                   CancellationToken cancellation) {
    auto sidecars = SidecarReads::read(service, cancellation);
    auto listing = noneOnFailure(service.listSessions(cancellation));
    SlowerHalfReads reads;
    try {
        reads.listing = co_await std::move(listing);
    } catch (const CancellationError&) {
        reads.listingCancelled = true;
    }
    reads.sidecars = co_await std::move(sidecars);
    co_return reads;
}

} // namespace pelicarte
