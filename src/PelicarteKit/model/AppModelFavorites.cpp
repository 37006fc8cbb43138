// The model's wiring of the favourites: the starts a reconnection asks of recovery and session
// creation, and the saves it reports.
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/model/SessionCreation.h"
#include "PelicarteKit/model/SessionRecovery.h"
#include "PelicarteKit/storage/StorageNotices.h"

namespace pelicarte {

// Builds the favourites from two kinds of links to the model. The pointers in Sources are read
// once, here, so the session directory, status sampling and storage notices have to exist already;
// one created later would leave a null behind. The callbacks instead look up recovery and creation
// when they run, so those two may be built afterwards. Both kinds borrow from the model, which
// must outlive the returned object.
std::unique_ptr<Favorites> AppModel::Wiring::makeFavorites(AppModel& model) {
    Favorites::FollowUps followUps{
        .resumeConversation =
            [&model](QUuid serverId, FavoriteReconnect::ResumeConversation resume,
                     AppModelTaskScope scope) {
                // The lambda is no coroutine itself: it hands back the callee's task and moves the
                // scope into it, so whoever awaits the result waits on the recovery directly.
                return model.sessionRecovery().recoverClaudeSession(serverId, resume.conversationId,
                                                                    resume.ownerUser, std::nullopt,
                                                                    std::move(scope));
            },
        .resumeAgentConversation =
            [&model](QUuid serverId, FavoriteReconnect::ResumeAgentConversation agent,
                     AppModelTaskScope scope) {
                // The entry is filled by position, so these values must keep the order of the
                // fields of KCRScriptParser::Entry. The reference supplies four of the six; the
                // second stays an empty string and the third unset.
                KCRScriptParser::Entry entry{agent.ref.sessionId, QString(),
                                             std::nullopt,        agent.ref.ownerUser,
                                             agent.ref.agentKind, agent.ref.resumeProfile};
                return model.sessionRecovery().recoverAgentSession(serverId, std::move(entry),
                                                                   std::nullopt, std::move(scope));
            },
        .startFreshSession =
            [&model](QUuid serverId, FavoriteReconnect::FreshSession fresh,
                     AppModelTaskScope scope) {
                // Also filled by position: the launcher command is the third field, and the two
                // before it are left unset.
                SessionCreation::NewSessionRequest request{std::nullopt, std::nullopt,
                                                           fresh.launcherCommand};
                return model.sessionCreation().createSession(serverId, std::move(request),
                                                             std::move(scope));
            },
    };
    return std::make_unique<Favorites>(
        Favorites::Sources{.model = &model,
                           .clock = model.m_dependencies.clock,
                           .directory = model.m_sessionDirectory.get(),
                           .sampling = model.m_statusSampling.get(),
                           .saves = model.m_storageNotices.get(),
                           .starredStore = model.m_dependencies.starredSessionsStore,
                           .recentlyUsedStore = model.m_dependencies.recentlyUsedStore},
        std::move(followUps));
}

} // namespace pelicarte
