// The model's wiring of the detached conversations and their assists: the connections, the auth
// breaker, the recoveries and the organizer they ask of other features.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/model/DetachedAssists.h"
#include "PelicarteKit/model/DetachedConversations.h"
#include "PelicarteKit/model/GatewayClients.h"
#include "PelicarteKit/model/ServerConnections.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionDiscovery.h"
#include "PelicarteKit/model/SessionRecovery.h"
#include "PelicarteKit/model/SessionLabels.h"
#include "PelicarteKit/model/SessionTitles.h"
#include "PelicarteKit/model/SessionUpkeep.h"

namespace pelicarte {

std::unique_ptr<DetachedConversations> AppModel::makeDetachedConversations() {
    DetachedConversations::FollowUps followUps{
        .connect = [this](const Server& server) { return serverConnections().connectTo(server); },
        .noteConnectOutcome =
            [this](const QUuid& serverId, std::exception_ptr failure) {
                serverConnections().noteConnectResult(serverId, failure);
            },
        .recoverClaudeSession =
            [this](QUuid serverId, QString conversationId, std::optional<QString> ownerUser,
                   std::optional<QUuid> fileInto) {
                return sessionRecovery().recoverClaudeSession(serverId, std::move(conversationId),
                                                              std::move(ownerUser), fileInto);
            },
        .recoverAgentSession =
            [this](QUuid serverId, KCRScriptParser::Entry entry, std::optional<QUuid> fileInto) {
                return sessionRecovery().recoverAgentSession(serverId, std::move(entry), fileInto);
            },
        .rosterRebuilt =
            [this] {
                detachedAssists().reconcileProvisionalTitles();
                detachedAssists().reconcileResumeAssessments();
            },
    };
    return std::make_unique<DetachedConversations>(
        DetachedConversations::Sources{
            .model = this,
            .directory = m_sessionDirectory.get(),
            .serverConnections = m_serverConnections.get(),
            .openConversationIds =
                [this](const QUuid& serverId) {
                    return sessionDiscovery().openConversationIds(serverId);
                },
            .loopSleep =
                [this](std::chrono::nanoseconds duration, CancellationToken cancellation) {
                    return m_dependencies.loopSleep(duration, std::move(cancellation));
                }},
        std::move(followUps));
}

std::unique_ptr<DetachedAssists>
AppModel::makeDetachedAssists(const AppModelDependencies& dependencies) {
    DetachedAssists::FollowUps followUps{
        .connect = [this](const Server& server) { return serverConnections().connectTo(server); },
        .askOrganizer =
            [this](OpenAIChatRequest request, QString apiKey) {
                return sessionUpkeep().askOrganizerChat(std::move(request), std::move(apiKey));
            },
        .resumeChat = [this] { return gatewayClients().client(GatewayFeature::resumeCheck); },
    };
    return std::make_unique<DetachedAssists>(
        DetachedAssists::Sources{.model = this,
                                 .clock = [this] { return m_dependencies.clock(); },
                                 .directory = m_sessionDirectory.get(),
                                 .conversations = m_detachedConversations.get(),
                                 .titles = m_sessionTitles.get(),
                                 .gatewaySession = dependencies.gatewaySession,
                                 .provisionalTitlesStore = dependencies.provisionalTitlesStore},
        std::move(followUps));
}

QCoro::Task<void> AppModel::refreshAllDetachedClaudeSessions() {
    co_await detachedConversations().refreshAllDetachedClaudeSessions();
}

void AppModel::rebuildDetachedClaudeSessions() {
    detachedConversations().rebuildDetachedClaudeSessions();
}

} // namespace pelicarte
