#pragma once

#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/sampling/StatusSampling.h"

namespace pelicarte::testing {

// Writes the model's status-sampling memory of a pane, as the sampler would.
inline void noteSampled(AppModel& model, const SessionStateKey& key, bool sawAgent = false) {
    model.statusSamplingService().noteScrollbackTail(key, QStringLiteral("$ "));
    if (sawAgent)
        model.statusSamplingService().noteAgentSeen(key);
}

inline bool remembersTail(const AppModel& model, const SessionStateKey& key) {
    return model.statusSampling().recentScrollbackTails().contains(key);
}

} // namespace pelicarte::testing
