/*
 * Tries the focused, recent and default server in that order, passing over ids that aren't
 * configured, then falls back to the first configured one.
 */
#include "PelicarteCore/presentation/NewSessionTarget.h"

namespace pelicarte::NewSessionTarget {

std::optional<QUuid> resolveServer(const Candidates& candidates) {
    for (const std::optional<QUuid>& id :
         {candidates.focusedServerId, candidates.recentServerId, candidates.defaultServerId}) {
        if (id && candidates.configuredServerIds.contains(*id))
            return id;
    }
    // first() needs a non-empty list.
    if (candidates.configuredServerIds.isEmpty())
        return std::nullopt;
    return candidates.configuredServerIds.first();
}

} // namespace pelicarte::NewSessionTarget
