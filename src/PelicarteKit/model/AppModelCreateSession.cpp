// The model's wiring of new sessions, duplicates and new agent sessions: the connections, the
// connection attempts, the listing and the titles they ask of other features.
#include "PelicarteKit/discovery/SessionDiscovery.h"
#include "PelicarteKit/labels/SessionLabels.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/model/SessionCreation.h"
#include "PelicarteKit/model/TokenAccounts.h"
#include "PelicarteKit/servers/ConnectionState.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

namespace pelicarte {

// Requires the directory, saved servers, connections, workspace list, preferences, detached
// sessions, favorites, agent delivery, titles, labels and listed-session index to exist already:
// their raw pointers are read once, here, and a feature built or replaced afterwards would not be
// seen. The model keeps ownership of them.
std::unique_ptr<SessionCreation> AppModel::Wiring::makeSessionCreation(AppModel& model) {
    SessionCreation::FollowUps followUps{
        .publishListing =
            [&model](const QUuid& serverId, const QList<TmuxSession>& fresh) {
                // Session discovery is reached through the model when a listing is published, so
                // it is not among the features that must be built first. The fresh sessions go
                // through its merge instead of being written to the directory from here.
                model.sessionDiscovery().publishMergedListing(serverId, fresh);
            },
    };
    // The clock and both sleeps are taken from the dependencies now, whereas the run's start is
    // read from the model at each call, so a start time set after this wiring is still picked up.
    return std::make_unique<SessionCreation>(
        SessionCreation::Sources{
            .model = &model,
            .directory = model.m_sessionDirectory.get(),
            .savedServers = model.m_savedServers.get(),
            .connections = model.m_serverConnections.get(),
            .workspaceList = model.m_workspaceList.get(),
            .preferences = model.m_preferences.get(),
            .detachedSessions = model.m_detachedSessions.get(),
            .favorites = model.m_favorites.get(),
            .agentDelivery = model.m_agentDelivery.get(),
            .titles = model.m_sessionTitles.get(),
            .labels = model.m_sessionLabels.get(),
            .log = &model.m_dependencies.diagnosticLog,
            .agentSocketName = QString::fromLatin1(TokenAccounts::doSomethingForMeSocketName),
            .clock = model.m_dependencies.clock,
            .runStartedAt = [&model] { return model.m_runStartedAt; },
            .loopSleep = model.m_dependencies.loopSleep,
            .commandPollingSleep = model.m_dependencies.commandPollingSleep,
            .backgroundCancellation =
                [&model](const CancellationToken& stop) {
                    // The caller's stop token is handed to the model, which supplies the token
                    // that background work then watches.
                    return model.backgroundCancellation(stop);
                },
            .listedSessions = model.m_listedSessionIndex.get(),
        },
        std::move(followUps));
}

} // namespace pelicarte
