#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/instructions/AgentInstructionReadinessLoadState.h"

#include <QHash>
#include <QUuid>

namespace pelicarte {

// Where the check of each server's agent instruction files stands, as the agent-setup tab
// shows it.
class AgentInstructionFilesReading {
public:
    // Where each server's check stands.
    virtual const Published<QHash<QUuid, AgentInstructionReadinessLoadState>>&
    agentInstructionReadinessByServerId() const = 0;
    // What the agent-setup tab shows for the server; idle when it was never checked.
    virtual AgentInstructionReadinessLoadState
    agentInstructionReadinessState(const QUuid& serverId) const = 0;

protected:
    ~AgentInstructionFilesReading() = default;
};

} // namespace pelicarte
