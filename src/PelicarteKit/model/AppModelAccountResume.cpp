// The model's wiring of the resumes: the connections, the agent's readiness, what is known of
// each session and the background cancellation they ask of other features.
#include "PelicarteKit/model/AgentDelivery.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"

#include "PelicarteKit/labels/SessionLabels.h"
#include "PelicarteKit/model/AccountResume.h"
#include "PelicarteKit/model/SessionNotifications.h"
#include "PelicarteKit/model/SessionRecovery.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/servers/ServerConnections.h"

namespace pelicarte {

std::unique_ptr<AccountResume> AppModel::Wiring::makeAccountResume(AppModel& model) {
    AccountResume::FollowUps followUps{
        .waitForAgentReady =
            [&model](std::shared_ptr<SSHConnection> connection, std::optional<QString> socketName,
                     QString sessionName, double timeout, AgentProfile profile,
                     AppModelTaskScope scope) {
                return model.agentDelivery().waitForAgentReady(
                    std::move(connection), std::move(socketName), std::move(sessionName), timeout,
                    std::move(profile), std::move(scope));
            },
        .backgroundCancellation =
            [&model](const CancellationToken& stop) { return model.backgroundCancellation(stop); },
    };
    return std::make_unique<AccountResume>(
        AccountResume::Sources{
            .connections = model.m_serverConnections.get(),
            .model = &model,
            .savedServers = model.m_savedServers.get(),
            .serverConnections = model.m_serverConnections.get(),
            .statusSampling = model.m_statusSampling.get(),
            .autoResumeExitedAgents =
                [&model] { return model.preferences().autoResumeExitedAgents().get(); },
            .log = Wiring::logOf(model),
            .commandPollingSleep = model.m_dependencies.commandPollingSleep,
            .messageOf = &ServerConnections::rawMessageOf,
            .agentProfile =
                [&model](const SessionStateKey& key) {
                    return model.sessionLabels().agentProfile(key.serverId, key.sessionName,
                                                              key.socketName);
                },
            .connectionInfo =
                [&model](const SessionStateKey& key, const QString& displayName) {
                    return model.sessionLabels().connectionInfo(key.serverId, key.sessionName,
                                                                key.socketName, displayName);
                },
            .recoverableConversationId =
                [&model](const SessionStateKey& key) -> std::optional<QString> {
                const std::optional<SessionRecovery::OneClickRecoverHint> hint =
                    model.sessionRecovery().oneClickRecoverHint(key.serverId, key.sessionName,
                                                                key.socketName);
                return hint ? std::optional(hint->value) : std::nullopt;
            },
            .bestKnownProviderSessionRef =
                [&model](const SessionStateKey& key) {
                    return model.sessionLabels().bestKnownProviderSessionRef(
                        key.serverId, key.sessionName, key.socketName);
                },
            .isAttachedToFocusedSession =
                [&model](const SessionStateKey& key) {
                    return model.sessionNotifications().isAttachedToFocusedSession(key);
                }},
        std::move(followUps));
}

} // namespace pelicarte
