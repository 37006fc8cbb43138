// The model's wiring of the saved servers and their connections: the listing, the session ids
// and what other features forget of a deleted server.
#include "PelicarteKit/model/AgentInstructionFiles.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/model/DetachedConversations.h"
#include "PelicarteKit/model/ServerConnections.h"
#include "PelicarteKit/model/SessionDiscovery.h"
#include "PelicarteKit/model/SessionLabels.h"
#include "PelicarteKit/model/StatusSampling.h"

namespace pelicarte {

// Two kinds of access are mixed here. The directory, saved servers and storage notices are passed
// as raw pointers read now, so the model must have built them before this runs, or null is passed
// on. Features reached through the lambdas are looked up at each call and may be built later. The
// lambdas hold the model by reference, so it must outlive them.
std::unique_ptr<ServerConnections>
AppModel::Wiring::makeServerConnections(AppModel& model, const AppModelDependencies& dependencies) {
    ServerConnections::FollowUps followUps{
        .refreshSessions =
            [&model](QUuid serverId) { return model.sessionDiscovery().refreshSessions(serverId); },
        .forgetServer =
            [&model](const QUuid& serverId) {
                // Each of these features keeps its own state by server id, so one that gains such
                // state needs a call here too. The calls run in turn without suspending, so the id
                // taken by reference stays valid throughout.
                model.sessionDiscovery().forgetServer(serverId);
                model.agentInstructionFiles().forgetServer(serverId);
                model.detachedConversations().forgetDetachedClaudeSessions(serverId);
                model.statusSampling().forgetServer(serverId);
            },
    };
    return std::make_unique<ServerConnections>(
        ServerConnections::Sources{
            .model = &model,
            .directory = model.m_sessionDirectory.get(),
            .savedServers = model.m_savedServers.get(),
            .storageNotices = model.m_storageNotices.get(),
            .serverStore = dependencies.serverStore,
            .secretStore = dependencies.secretStore,
            .knownHosts = dependencies.knownHosts,
            .log = [&model]() -> DiagnosticLog& { return model.log(); },
            .standardDefaults = [&model]() -> DefaultsStore& {
                // Dereferenced at the call, not during the wiring, so the store has to be set by
                // the time the first caller asks for it.
                return *model.m_dependencies.standardDefaults;
            },
            .deviceKeyFile = [&model] { return model.m_dependencies.deviceKeyFileStore(); },
            .backgroundConnectionFactory =
                [&model] {
                    // The provider is asked again on each call, with the secret store and known
                    // hosts the model holds at that moment.
                    return model.m_dependencies.backgroundConnectionFactoryProvider(
                        model.m_dependencies.secretStore, model.m_dependencies.knownHosts);
                },
            .connectionQuietSpell = dependencies.connectionQuietSpell,
            .statusSampling = [&model]() -> const StatusSampling& {
                return model.statusSampling();
            },
            .sessionId =
                [&model](const QUuid& serverId, const QString& sessionName,
                         const std::optional<QString>& socketName) {
                    // Same resolver and same key as connectionInfo, so both give one answer for a
                    // session. The title key repeats the three values, socket included.
                    return model.sessionLabels().resolvedClaudeSessionId(
                        serverId, sessionName, socketName,
                        LiveTitleKey{serverId, sessionName, socketName});
                }},
        std::move(followUps));
}

} // namespace pelicarte
