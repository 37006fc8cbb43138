// The model's wiring of the recovery of conversations into new sessions: the connections, the
// connection attempts, the merged listing and the titles it asks of other features.
#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/labels/SessionLabels.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/model/SessionDiscovery.h"
#include "PelicarteKit/model/SessionRecovery.h"
#include "PelicarteKit/servers/ConnectionState.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/titles/SessionTitles.h"

namespace pelicarte {

// The pointers are taken once, when this runs, and carry no ownership. The model's members named
// here must therefore be built beforehand, and must outlive the recovery object; a member replaced
// later would not be picked up.
std::unique_ptr<SessionRecovery> AppModel::Wiring::makeSessionRecovery(AppModel& model) {
    return std::make_unique<SessionRecovery>(SessionRecovery::Sources{
        .directory = model.m_sessionDirectory.get(),
        .savedServers = model.m_savedServers.get(),
        .connections = model.m_serverConnections.get(),
        .workspaceList = model.m_workspaceList.get(),
        .detachedSessions = model.m_detachedSessions.get(),
        .sessionTitles = model.m_sessionTitles.get(),
        .detachedConversations = model.m_detachedConversations.get(),
        .sessionCreation = model.m_sessionCreation.get(),
        .statusSampling = model.m_statusSampling.get(),
        .labels = model.m_sessionLabels.get(),
        .clock = model.m_dependencies.clock,
        .commandPollingSleep = model.m_dependencies.commandPollingSleep,
        .mergeSessionList = [&model](const QUuid& serverId, const QList<TmuxSession>& fresh) {
            // Session discovery is looked up on each call instead of being captured as a pointer,
            // so it need not exist while the wiring runs. The lambda holds the model by reference,
            // so it must not be called after the model is destroyed.
            return model.sessionDiscovery().mergeSessionList(serverId, fresh);
        }});
}

} // namespace pelicarte
