// The model's background work and its teardown.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/model/BackgroundWork.h"
#include "PelicarteKit/model/DetachedConversations.h"
#include "PelicarteKit/discovery/SessionDiscovery.h"
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/account/ProfileAvatar.h"
#include "PelicarteKit/model/LiveDebugSupport.h"
#include "PelicarteKit/model/Steering.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"

#include <utility>

namespace pelicarte {

std::unique_ptr<BackgroundWork> AppModel::Wiring::makeBackgroundWork(AppModel& model) {
    BackgroundWork::FollowUps followUps{
        .refreshSessions =
            [&model](QUuid serverId, AppModelTaskScope scope) {
                return model.sessionDiscovery().refreshSessions(serverId, std::move(scope));
            },
        .sampleSessionStatuses =
            [&model](QUuid serverId, AppModelTaskScope scope) {
                return model.sessionDiscovery().sampleSessionStatuses(serverId, std::move(scope));
            },
        .refreshAllDetachedClaudeSessions =
            [&model] { return model.detachedConversations().refreshAllDetachedClaudeSessions(); },
        .refreshAllDeputyDirectories =
            [&model] { return model.sessionDiscovery().refreshAllDeputyDirectories(); },
        .rebuildDetachedClaudeSessions =
            [&model] { model.detachedConversations().rebuildDetachedClaudeSessions(); },
    };
    return std::make_unique<BackgroundWork>(
        BackgroundWork::Sources{
            .directory = model.m_sessionDirectory.get(),
            .savedServers = model.m_savedServers.get(),
            .connections = model.m_serverConnections.get(),
            .recoveryTriggers =
                [triggers = model.m_dependencies.recoveryTriggers] { return triggers.get(); },
            .clock = model.m_dependencies.clock,
            .log = Wiring::logOf(model),
            .loopSleep = model.m_dependencies.loopSleep,
        },
        std::move(followUps));
}

// Nothing the model started outlives it.
void AppModel::tearDownBackgroundWork() {
    backgroundWork().stop();
    m_backgroundCancellation.cancelAll();
}

} // namespace pelicarte
