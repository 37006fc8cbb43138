#pragma once

#include "RecordingAppModel.h"

namespace pelicarte::testing {

// A recording model whose status-sampling memory a test can write and read, as the sampler would.
class SampledAppModel : public RecordingAppModel {
public:
    using RecordingAppModel::RecordingAppModel;

    void noteSampled(const SessionStateKey& key, bool sawAgent = false) {
        m_recentScrollbackTails.insert(key, QStringLiteral("$ "));
        if (sawAgent)
            m_sessionsEverSawAgent.insert(key);
    }
    bool remembersTail(const SessionStateKey& key) const {
        return m_recentScrollbackTails.contains(key);
    }
};

} // namespace pelicarte::testing
