// The model's wiring of the resumes: the connections, the agent's readiness, what is known of
// each session and the background cancellation they ask of other features.
#include "PelicarteKit/model/AgentDelivery.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/model/AccountResume.h"
#include "PelicarteKit/model/Preferences.h"
#include "PelicarteKit/model/ServerConnections.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionLabels.h"
#include "PelicarteKit/model/SessionNotifications.h"
#include "PelicarteKit/model/SessionRecovery.h"
#include "PelicarteKit/model/StatusSampling.h"

namespace pelicarte {

void AppModel::considerAutoResumeInPlace(const SessionStateKey& key, AutoResumeTrigger trigger) {
    accountResume().considerAutoResumeInPlace(key, trigger);
}

std::unique_ptr<AccountResume> AppModel::makeAccountResume() {
    AccountResume::FollowUps followUps{
        .connect = [this](const Server& server) { return serverConnections().connectTo(server); },
        .waitForAgentReady =
            [this](std::shared_ptr<SSHConnection> connection, std::optional<QString> socketName,
                   QString sessionName, double timeout, AgentProfile profile,
                   AppModelTaskScope scope) {
                return agentDelivery().waitForAgentReady(
                    std::move(connection), std::move(socketName), std::move(sessionName), timeout,
                    std::move(profile), std::move(scope));
            },
        .backgroundCancellation =
            [this](const CancellationToken& stop) { return backgroundCancellation(stop); },
    };
    return std::make_unique<AccountResume>(
        AccountResume::Sources{
            .model = this,
            .directory = m_sessionDirectory.get(),
            .serverConnections = m_serverConnections.get(),
            .statusSampling = m_statusSampling.get(),
            .autoResumeExitedAgents = [this] { return preferences().autoResumeExitedAgents.get(); },
            .log = [this]() -> DiagnosticLog& { return log(); },
            .commandPollingSleep =
                [this](quint64 nanoseconds, CancellationToken cancellation) {
                    return commandPollingSleep(nanoseconds, std::move(cancellation));
                },
            .messageOf = &ServerConnections::rawMessageOf,
            .agentProfile =
                [this](const SessionStateKey& key) {
                    return sessionLabels().agentProfile(key.serverId, key.sessionName, key.socketName);
                },
            .connectionInfo =
                [this](const SessionStateKey& key, const QString& displayName) {
                    return serverConnections().connectionInfo(key.serverId, key.sessionName,
                                                              key.socketName, displayName);
                },
            .recoverableConversationId =
                [this](const SessionStateKey& key) -> std::optional<QString> {
                const std::optional<SessionRecovery::OneClickRecoverHint> hint =
                    sessionRecovery().oneClickRecoverHint(key.serverId, key.sessionName,
                                                          key.socketName);
                return hint ? std::optional(hint->value) : std::nullopt;
            },
            .bestKnownProviderSessionRef =
                [this](const SessionStateKey& key) {
                    return sessionLabels().bestKnownProviderSessionRef(
                        key.serverId, key.sessionName, key.socketName);
                },
            .isAttachedToFocusedSession =
                [this](const SessionStateKey& key) {
                    return sessionNotifications().isAttachedToFocusedSession(key);
                }},
        std::move(followUps));
}

} // namespace pelicarte
