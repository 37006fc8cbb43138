// The model's wiring of the session upkeep: the labels, titles, gateway client, renames, exits,
// connections and refreshes it asks of other features, and the sweep's hand-off to it.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"

#include "PelicarteKit/account/GatewayClients.h"
#include "PelicarteKit/labels/SessionLabels.h"
#include "PelicarteKit/model/AgentDelivery.h"
#include "PelicarteKit/model/SessionDiscovery.h"
#include "PelicarteKit/model/SessionUpkeep.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/titles/SessionTitles.h"

namespace pelicarte {

// Features held as plain pointers are read once, here, so their owners must already be built and
// must outlive the upkeep. Whatever is reached through a lambda is looked up at each call instead,
// so it may be built later.
std::unique_ptr<SessionUpkeep> AppModel::Wiring::makeSessionUpkeep(AppModel& model) {
    // Each follow-up captures the model by reference, so none may run once the model is gone.
    SessionUpkeep::FollowUps followUps{
        .sendRenameCommand =
            [&model](SessionStateKey key, QString name, AgentProfile profile) {
                // The key arrives by value, so its strings can be moved on; the server id is
                // simply passed along.
                return model.agentDelivery().sendRenameCommand(
                    key.serverId, std::move(key.sessionName), std::move(key.socketName),
                    std::move(name), std::move(profile));
            },
        .sendExitKeys =
            [&model](std::shared_ptr<SSHConnection> connection, QString sessionName,
                     std::optional<QString> socketName, AppModelTaskScope scope) {
                // The connection comes from the caller as a shared pointer and is moved on, so the
                // exit keys go over that same connection, not a new one.
                return model.agentDelivery().sendExitKeys(std::move(connection),
                                                          std::move(sessionName),
                                                          std::move(socketName), std::move(scope));
            },
        .refreshSessions =
            [&model](QUuid serverId, AppModelTaskScope scope) {
                return model.sessionDiscovery().refreshSessions(serverId, std::move(scope));
            },
    };
    // The connection factory is wrapped in a lambda, so server connections are asked for it at
    // each use rather than while the upkeep is being built.
    return std::make_unique<SessionUpkeep>(
        SessionUpkeep::Sources{
            .directory = model.m_sessionDirectory.get(),
            .savedServers = model.m_savedServers.get(),
            .workspaces = model.m_workspaceList.get(),
            .statusSampling = model.m_statusSampling.get(),
            .preferences = model.m_preferences.get(),
            .titles = model.m_sessionTitles.get(),
            .labels = model.m_sessionLabels.get(),
            .gatewaySession = model.m_dependencies.gatewaySession,
            .gateway = model.m_gatewayClients.get(),
            .connectionFactory =
                [&model] { return model.serverConnections().backgroundConnectionFactory(); },
            .pause = model.m_dependencies.commandPollingSleep},
        std::move(followUps));
}

} // namespace pelicarte
