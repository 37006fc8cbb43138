#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"

namespace pelicarte {

// The cancellation of work that services leave running on their own: cancelled when its owner
// ends it all, or when a task's own stop (the end of the process) comes. Copies share one end.
class BackgroundCancellation {
public:
    // A token for one piece of work with its own stop.
    CancellationToken forStop(const CancellationToken& stop) const;
    // Cancels every token given out, and those given later at once.
    void cancelAll() const;

private:
    CancellationToken m_lifetime;
};

} // namespace pelicarte
