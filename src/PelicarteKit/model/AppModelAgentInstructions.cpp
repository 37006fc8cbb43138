// The model's wiring of the agents' instruction files: the connections and the owner's consent
// they ask of other features.
#include "PelicarteKit/model/AgentInstructionFiles.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/CredentialGate.h"
#include "PelicarteKit/model/ServerConnections.h"

#include "PelicarteCore/diagnostics/ConnectionDiagnostics.h"

namespace pelicarte {

std::unique_ptr<AgentInstructionFiles> AppModel::makeAgentInstructionFiles() {
    return std::make_unique<AgentInstructionFiles>(
        AgentInstructionFiles::Sources{
            .model = this,
            .directory = m_sessionDirectory.get(),
            .connectionFactory =
                [this] { return serverConnections().backgroundConnectionFactory(); },
            .isCancellation = &ServerConnections::isCancellation,
            .failureMessage =
                [](const std::exception_ptr& failure) {
                    return ServerConnections::diagnosticOf(failure).userFacingMessage;
                }},
        AgentInstructionFiles::FollowUps{
            .connect =
                [this](const Server& server) { return serverConnections().connectTo(server); },
            .authorizeCredentialAccess =
                [this](Server server) {
                    return credentialGate().authorizeStoredCredentialAccessBeforeConnection(
                        std::move(server));
                }});
}

} // namespace pelicarte
