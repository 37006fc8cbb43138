#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/instructions/AgentInstructionDraftSaveResult.h"
#include "PelicarteKit/instructions/AgentInstructionFilesAsking.h"
#include "PelicarteKit/instructions/AgentInstructionFilesReading.h"
#include "PelicarteKit/instructions/AgentInstructionReadinessLoadState.h"
#include "PelicarteKit/instructions/AgentInstructionReadinessRefreshOutcome.h"
#include "PelicarteKit/servers/ServerConnecting.h"

#include "PelicarteCore/concurrency/AppModelTaskScope.h"
#include "PelicarteCore/model/Server.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>

namespace pelicarte {

class CredentialGateAsking;
class SSHConnection;
class SavedServersReading;
class ServerConnectionsAsking;

// The agents' global instruction files on each server, for the agent-setup tab: which exist,
// and installing a Claude Code draft behind a backup of the old file.
class AgentInstructionFiles : public QObject,
                              public AgentInstructionFilesReading,
                              public AgentInstructionFilesAsking {
    Q_OBJECT

public:
    // The published values are the model's children; the saved servers are read from the directory.
    struct Sources {
        ServerConnecting& connections;
        QObject* model = nullptr;
        const SavedServersReading& savedServers;
        // The save's own connection, opened and closed by the save.
        // Only its leases on the shared connections.
        const ServerConnectionsAsking& serverConnections;
        // Asks the owner before the stored credential is used.
        CredentialGateAsking& credentialGate;
    };

    explicit AgentInstructionFiles(Sources sources);

private:
    // First, since the published values are built on its model.
    const Sources m_sources;

public:
    // Where each server's check of the agents' instruction files stands.
    const Published<QHash<QUuid, AgentInstructionReadinessLoadState>>&
    agentInstructionReadinessByServerId() const override {
        return m_agentInstructionReadinessByServerId;
    }

    // What the agent-setup tab shows for the server; idle when it was never checked.
    AgentInstructionReadinessLoadState
    agentInstructionReadinessState(const QUuid& serverId) const override;
    // Checks which instruction files the server holds. Only the latest refresh of a server writes
    // its result; a cancelled one puts back the last settled state. Never throws.
    QCoro::Task<AgentInstructionReadinessRefreshOutcome>
    refreshAgentInstructionReadiness(QUuid serverId, AppModelTaskScope scope = {}) override;
    // Installs the trimmed draft as the server's Claude Code instruction file, behind a backup of
    // the old one, then refreshes the check. Never throws.
    QCoro::Task<AgentInstructionDraftSaveResult>
    saveAgentInstructionDraft(QUuid serverId, QString draftText,
                              AppModelTaskScope scope = {}) override;
    // A deleted server leaves nothing behind: neither its state nor the check's memory of it.
    void forgetServer(const QUuid& serverId);

    // The newest check's generation and the last settled (loaded or failed) state per server.
    const QHash<QUuid, quint64>& agentInstructionReadinessGenerationByServerId() const {
        return m_agentInstructionReadinessGenerationByServerId;
    }
    const QHash<QUuid, AgentInstructionReadinessLoadState>&
    agentInstructionReadinessStableByServerId() const {
        return m_agentInstructionReadinessStableByServerId;
    }

private:
    AgentInstructionReadinessLoadState
    previousSettledAgentInstructionReadiness(const QUuid& serverId) const;
    void showAgentInstructionReadiness(const QUuid& serverId,
                                       const AgentInstructionReadinessLoadState& state);
    void settleAgentInstructionReadiness(const QUuid& serverId,
                                         const AgentInstructionReadinessLoadState& state);
    // Setup, upload and install on the open connection; after a failed step (not a cancelled
    // one) the half-done upload is removed and the step's error thrown. Closes nothing.
    QCoro::Task<void> installAgentInstructionDraft(std::shared_ptr<SSHConnection> connection,
                                                   QString localPath, QString uploadPath,
                                                   AppModelTaskScope scope);
    QString agentInstructionSaveFailureMessage(const std::exception_ptr& error) const;
    // A cancelled save shows nothing; another failure its sentence.
    AgentInstructionDraftSaveResult failedSave(const std::exception_ptr& error) const;

    Published<QHash<QUuid, AgentInstructionReadinessLoadState>>
        m_agentInstructionReadinessByServerId{m_sources.model, {}};
    QHash<QUuid, quint64> m_agentInstructionReadinessGenerationByServerId;
    QHash<QUuid, AgentInstructionReadinessLoadState> m_agentInstructionReadinessStableByServerId;
};

} // namespace pelicarte
