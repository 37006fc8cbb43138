// The model's wiring of the detached conversations and their assists: the connections, the auth
// breaker, the recoveries and the organizer they ask of other features.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"

#include "PelicarteKit/account/GatewayClients.h"
#include "PelicarteKit/discovery/SessionDiscovery.h"
#include "PelicarteKit/model/DetachedAssists.h"
#include "PelicarteKit/model/DetachedConversations.h"
#include "PelicarteKit/recovery/SessionRecovery.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/titles/SessionTitles.h"

namespace pelicarte {

// The raw pointers are read from the model's members at the moment of the call, so the session
// directory, saved servers, stale snapshots, server connections and session titles have to be in
// place before this runs. They are borrowed, not owned.
std::unique_ptr<DetachedConversations>
AppModel::Wiring::makeDetachedConversations(AppModel& model) {
    // Both callbacks hold the model by reference, so it must outlive them. They ask for
    // sessionRecovery() when a recovery is requested, not while the wiring is built, so that
    // feature need not be ready yet.
    DetachedConversations::FollowUps followUps{
        .recoverClaudeSession =
            [&model](QUuid serverId, QString conversationId, std::optional<QString> ownerUser,
                     std::optional<QUuid> fileInto) {
                // The task is returned without being awaited here: the lambda is no coroutine
                // itself, so no suspended frame depends on its captures.
                return model.sessionRecovery().recoverClaudeSession(
                    serverId, std::move(conversationId), std::move(ownerUser), fileInto);
            },
        .recoverAgentSession =
            [&model](QUuid serverId, KCRScriptParser::Entry entry, std::optional<QUuid> fileInto) {
                return model.sessionRecovery().recoverAgentSession(serverId, std::move(entry),
                                                                   fileInto);
            },
    };
    // One connections object fills two fields, connections and serverConnections; a change to
    // either has to keep them on the same object.
    return std::make_unique<DetachedConversations>(
        DetachedConversations::Sources{.connections = model.m_serverConnections.get(),
                                       .model = &model,
                                       .directory = model.m_sessionDirectory.get(),
                                       .savedServers = model.m_savedServers.get(),
                                       .staleSnapshots = model.m_staleSnapshots.get(),
                                       .serverConnections = model.m_serverConnections.get(),
                                       .titles = model.m_sessionTitles.get(),
                                       .openConversationIds =
                                           [&model](const QUuid& serverId) {
                                               // Asked anew at each call, so the answer follows the
                                               // sessions open at that time.
                                               return model.sessionDiscovery().openConversationIds(
                                                   serverId);
                                           },
                                       .loopSleep = model.m_dependencies.loopSleep},
        std::move(followUps));
}

// Must run after the result of makeDetachedConversations has been stored in the model, because
// m_detachedConversations is read here as a plain pointer; called earlier, it would pass on null
// for good. The same order holds for the gateway clients and the session upkeep.
std::unique_ptr<DetachedAssists> AppModel::Wiring::makeDetachedAssists(AppModel& model) {
    return std::make_unique<DetachedAssists>(DetachedAssists::Sources{
        .connections = model.m_serverConnections.get(),
        .model = &model,
        .clock = model.m_dependencies.clock,
        .savedServers = model.m_savedServers.get(),
        .conversations = model.m_detachedConversations.get(),
        .titles = model.m_sessionTitles.get(),
        .gatewaySession = model.m_dependencies.gatewaySession,
        .provisionalTitlesStore = model.m_dependencies.provisionalTitlesStore,
        .gateway = model.m_gatewayClients.get(),
        .upkeep = model.m_sessionUpkeep.get()});
}

} // namespace pelicarte
