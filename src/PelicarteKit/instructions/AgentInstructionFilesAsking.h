#pragma once

#include "PelicarteKit/instructions/AgentInstructionDraftSaveResult.h"
#include "PelicarteKit/instructions/AgentInstructionReadinessRefreshOutcome.h"

#include "PelicarteCore/concurrency/AppModelTaskScope.h"

#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

namespace pelicarte {

// What the agent-setup tab asks of the servers' agent instruction files.
class AgentInstructionFilesAsking {
public:
    // Checks which instruction files the server holds. Only the latest refresh of a server writes
    // its result; a cancelled one puts back the last settled state. Never throws.
    virtual QCoro::Task<AgentInstructionReadinessRefreshOutcome>
    refreshAgentInstructionReadiness(QUuid serverId, AppModelTaskScope scope = {}) = 0;
    // Installs the trimmed draft as the server's Claude Code instruction file, behind a backup of
    // the old one, then refreshes the check. Never throws.
    virtual QCoro::Task<AgentInstructionDraftSaveResult>
    saveAgentInstructionDraft(QUuid serverId, QString draftText, AppModelTaskScope scope = {}) = 0;

protected:
    ~AgentInstructionFilesAsking() = default;
};

} // namespace pelicarte
