#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/livedebug/PendingLiveDebugMutation.h"

#include <optional>

namespace pelicarte {

// What the approval sheet follows: the one change support proposed that waits for the user,
// told to subscribers each time it is proposed, settled or dropped.
class PendingLiveDebugMutationReading {
public:
    virtual const Published<std::optional<PendingLiveDebugMutation>>&
    pendingLiveDebugMutation() const = 0;

protected:
    ~PendingLiveDebugMutationReading() = default;
};

} // namespace pelicarte
