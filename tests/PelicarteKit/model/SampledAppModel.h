#pragma once

#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/StatusSampling.h"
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
    // A finished check of the agents' instruction files, as the check records it.
    void noteInstructionCheck(const QUuid& serverId) {
        const auto loaded = AgentInstructionReadinessLoadState::loaded({});
        sessionDirectory().agentInstructionReadinessByServerId.modify(
            [&](auto& map) { map.insert(serverId, loaded); });
        m_agentInstructionReadinessGenerationByServerId.insert(serverId, 1);
        m_agentInstructionReadinessStableByServerId.insert(serverId, loaded);
    }
    // The server's entries in the published state and the check's generation and settled state.
    std::array<bool, 3> remembersInstructionCheck(const QUuid& serverId) const {
        return {sessionDirectory().agentInstructionReadinessByServerId.get().contains(serverId),
                m_agentInstructionReadinessGenerationByServerId.contains(serverId),
                m_agentInstructionReadinessStableByServerId.contains(serverId)};
    }
};

} // namespace pelicarte::testing
