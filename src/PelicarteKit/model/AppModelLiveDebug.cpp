// The wiring of live debug: what it reads of the model and the work it hands back.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"

#include "PelicarteKit/account/CredentialGate.h"
#include "PelicarteKit/diagnostics/Diagnostics.h"
#include "PelicarteKit/model/LiveDebugSupport.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/servers/ServerConnections.h"

namespace pelicarte {

std::unique_ptr<LiveDebugSupport> AppModel::Wiring::makeLiveDebugSupport(AppModel& model) {
    return std::make_unique<LiveDebugSupport>(
        LiveDebugSupport::Sources{
            .model = &model,
            .savedServers = model.m_savedServers.get(),
            .serverConnections = model.m_serverConnections.get(),
            .statusSampling = model.m_statusSampling.get(),
            .gatewaySession = model.m_dependencies.gatewaySession,
            .sessionFactory =
                [&model](LiveDebugSessionCallbacks callbacks) {
                    return model.m_dependencies.liveDebugSessionFactory(std::move(callbacks));
                },
            .clock = [&model] { return model.m_dependencies.clock(); },
            .loopSleep =
                [&model](std::chrono::nanoseconds duration, CancellationToken cancellation) {
                    return model.m_dependencies.loopSleep(duration, std::move(cancellation));
                },
            .showSignIn =
                [&model](GatewaySession& session) { model.m_dependencies.showSignIn(session); },
            .log = [&model]() -> DiagnosticLog& { return model.log(); },
            .report =
                [&model](const QDateTime& generatedAt) {
                    return model.diagnostics().diagnosticsReport(generatedAt);
                },
            .serverSummaries = [&model] { return model.diagnostics().serverSummaries(); }},
        LiveDebugSupport::FollowUps{
            .confirmOwner =
                [&model](QString reason, QString step) {
                    return model.credentialGate().confirmOwner(reason, step);
                },
            .updateServer =
                [&model](const Server& server) { model.savedServers().updateServer(server); },
            .makeDefault =
                [&model](const QUuid& serverId) { model.savedServers().makeDefault(serverId); }});
}

} // namespace pelicarte
