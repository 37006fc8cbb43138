// The model's wiring of the favourites: the starts a reconnection asks of recovery and session
// creation, and the saves it reports.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/Favorites.h"
#include "PelicarteKit/model/SessionCreation.h"
#include "PelicarteKit/model/SessionRecovery.h"
#include "PelicarteKit/model/StorageNotices.h"

namespace pelicarte {

std::unique_ptr<Favorites> AppModel::makeFavorites(const AppModelDependencies& dependencies) {
    Favorites::FollowUps followUps{
        .resumeConversation =
            [this](QUuid serverId, FavoriteReconnect::ResumeConversation resume,
                   AppModelTaskScope scope) {
                return sessionRecovery().recoverClaudeSession(serverId, resume.conversationId,
                                                              resume.ownerUser, std::nullopt,
                                                              std::move(scope));
            },
        .resumeAgentConversation =
            [this](QUuid serverId, FavoriteReconnect::ResumeAgentConversation agent,
                   AppModelTaskScope scope) {
                KCRScriptParser::Entry entry{agent.ref.sessionId, QString(),
                                             std::nullopt,        agent.ref.ownerUser,
                                             agent.ref.agentKind, agent.ref.resumeProfile};
                return sessionRecovery().recoverAgentSession(serverId, std::move(entry),
                                                             std::nullopt, std::move(scope));
            },
        .startFreshSession =
            [this](QUuid serverId, FavoriteReconnect::FreshSession fresh, AppModelTaskScope scope) {
                SessionCreation::NewSessionRequest request{std::nullopt, std::nullopt,
                                                           fresh.launcherCommand};
                return sessionCreation().createSession(serverId, std::move(request),
                                                       std::move(scope));
            },
        .saveList =
            [this](const QString& source, const QString& prefix,
                   const std::function<void()>& write) {
                storageNotices().saveList(source, prefix, write);
            },
    };
    return std::make_unique<Favorites>(
        Favorites::Sources{.model = this,
                           .clock = [this] { return m_dependencies.clock(); },
                           .directory = m_sessionDirectory.get(),
                           .sampling = m_statusSampling.get(),
                           .starredStore = dependencies.starredSessionsStore,
                           .recentlyUsedStore = dependencies.recentlyUsedStore},
        std::move(followUps));
}

} // namespace pelicarte
