// The model's wiring of the agents' instruction files: the connections and the owner's consent
// they ask of other features.
#include "PelicarteKit/instructions/AgentInstructionFiles.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/servers/ServerConnections.h"

#include "PelicarteCore/diagnostics/ConnectionDiagnostics.h"

namespace pelicarte {

std::unique_ptr<AgentInstructionFiles>
AppModel::Wiring::makeAgentInstructionFiles(AppModel& model) {
    return std::make_unique<AgentInstructionFiles>(AgentInstructionFiles::Sources{
        .connections = model.m_serverConnections.get(),
        .model = &model,
        .savedServers = model.m_savedServers.get(),
        .serverConnections = model.m_serverConnections.get(),
        .credentialGate = model.m_credentialGate.get(),
        .isCancellation = &ServerConnections::isCancellation,
        .failureMessage = [](const std::exception_ptr& failure) {
            return ServerConnections::diagnosticOf(failure).userFacingMessage;
        }});
}

} // namespace pelicarte
