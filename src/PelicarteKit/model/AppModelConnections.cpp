// The model's wiring of the saved servers and their connections: the listing, the session ids
// and what other features forget of a deleted server.
#include "PelicarteKit/model/AgentInstructionFiles.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/DetachedConversations.h"
#include "PelicarteKit/model/ServerConnections.h"
#include "PelicarteKit/model/SessionDiscovery.h"
#include "PelicarteKit/model/SessionLabels.h"
#include "PelicarteKit/model/StatusSampling.h"

namespace pelicarte {

std::unique_ptr<ServerConnections>
AppModel::makeServerConnections(const AppModelDependencies& dependencies) {
    ServerConnections::FollowUps followUps{
        .refreshSessions = [this](QUuid serverId) { return refreshSessions(serverId); },
        .forgetServer =
            [this](const QUuid& serverId) {
                sessionDiscovery().forgetServer(serverId);
                agentInstructionFiles().forgetServer(serverId);
                detachedConversations().forgetDetachedClaudeSessions(serverId);
                statusSampling().forgetServer(serverId);
            },
    };
    return std::make_unique<ServerConnections>(
        ServerConnections::Sources{
            .model = this,
            .directory = m_sessionDirectory.get(),
            .storageNotices = m_storageNotices.get(),
            .serverStore = dependencies.serverStore,
            .keychain = dependencies.keychain,
            .knownHosts = dependencies.knownHosts,
            .log = [this]() -> DiagnosticLog& { return log(); },
            .standardDefaults = [this]() -> DefaultsStore& {
                return *m_dependencies.standardDefaults;
            },
            .deviceKeyFile = [this] { return m_dependencies.deviceKeyFileStore(); },
            .backgroundConnectionFactory =
                [this] {
                    return m_dependencies.backgroundConnectionFactoryProvider(
                        m_dependencies.keychain, m_dependencies.knownHosts);
                },
            .statusSampling = [this]() -> const StatusSampling& { return statusSampling(); },
            .sessionId =
                [this](const QUuid& serverId, const QString& sessionName,
                       const std::optional<QString>& socketName) {
                    return sessionLabels().resolvedClaudeSessionId(
                        serverId, sessionName, socketName,
                        LiveTitleKey{serverId, sessionName, socketName});
                }},
        std::move(followUps));
}

} // namespace pelicarte
