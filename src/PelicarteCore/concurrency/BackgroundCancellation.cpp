/*
 * Each piece of work gets a child of the shared lifetime token that its own stop cancels too.
 */
#include "PelicarteCore/concurrency/BackgroundCancellation.h"

namespace pelicarte {

CancellationToken BackgroundCancellation::forStop(const CancellationToken& stop) const {
    const CancellationToken work = m_lifetime.child();
    stop.onCancel([work] { work.cancel(); });
    return work;
}

void BackgroundCancellation::cancelAll() const {
    m_lifetime.cancel();
}

} // namespace pelicarte
