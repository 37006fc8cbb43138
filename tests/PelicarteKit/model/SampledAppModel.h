#pragma once

#include "PelicarteKit/sampling/StatusSampling.h"
#include "RecordingAppModel.h"

namespace pelicarte::testing {

// A recording model whose status-sampling memory a test can write and read, as the sampler would.
class SampledAppModel : public RecordingAppModel {
public:
    using RecordingAppModel::RecordingAppModel;

    void noteSampled(const SessionStateKey& key, bool sawAgent = false) {
        statusSampling().noteScrollbackTail(key, QStringLiteral("$ "));
        if (sawAgent)
            statusSampling().noteAgentSeen(key);
    }
    bool remembersTail(const SessionStateKey& key) const {
        return statusSampling().recentScrollbackTails().contains(key);
    }
};

} // namespace pelicarte::testing
