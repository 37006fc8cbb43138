// The wiring of live debug: what it reads of the model and the work it hands back.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"

#include "PelicarteKit/account/CredentialGate.h"
#include "PelicarteKit/diagnostics/Diagnostics.h"
#include "PelicarteKit/model/LiveDebugSupport.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/servers/ServerConnections.h"

namespace pelicarte {

// Hands live debug borrowed pointers that are read once, here: saved servers, credential gate,
// diagnostics, connections and status sampling must have been created before, or a null is stored
// for good. The model itself is passed too and must outlive the result. Session factory, clock,
// sleep and sign-in prompt come from the model's dependencies, so whatever was supplied to the
// model also drives live debug.
std::unique_ptr<LiveDebugSupport> AppModel::Wiring::makeLiveDebugSupport(AppModel& model) {
    return std::make_unique<LiveDebugSupport>(
        LiveDebugSupport::Sources{.model = &model,
                                  .savedServers = model.m_savedServers.get(),
                                  .credentialGate = model.m_credentialGate.get(),
                                  .diagnostics = model.m_diagnostics.get(),
                                  .serverConnections = model.m_serverConnections.get(),
                                  .statusSampling = model.m_statusSampling.get(),
                                  .gatewaySession = model.m_dependencies.gatewaySession,
                                  .sessionFactory = model.m_dependencies.liveDebugSessionFactory,
                                  .clock = model.m_dependencies.clock,
                                  .loopSleep = model.m_dependencies.loopSleep,
                                  .showSignIn = model.m_dependencies.showSignIn,
                                  .log = Wiring::logOf(model)});
}

} // namespace pelicarte
