// The wiring of live debug: what it reads of the model and the work it hands back.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/model/CredentialGate.h"
#include "PelicarteKit/model/Diagnostics.h"
#include "PelicarteKit/model/LiveDebugSupport.h"
#include "PelicarteKit/model/ServerConnections.h"

namespace pelicarte {

std::unique_ptr<LiveDebugSupport> AppModel::makeLiveDebugSupport() {
    return std::make_unique<LiveDebugSupport>(
        LiveDebugSupport::Sources{
            .model = this,
            .directory = m_sessionDirectory.get(),
            .serverConnections = m_serverConnections.get(),
            .statusSampling = m_statusSampling.get(),
            .gatewaySession = m_dependencies.gatewaySession,
            .sessionFactory =
                [this](LiveDebugSessioning::Callbacks callbacks) {
                    return m_dependencies.liveDebugSessionFactory(std::move(callbacks));
                },
            .clock = [this] { return m_dependencies.clock(); },
            .loopSleep =
                [this](std::chrono::nanoseconds duration, CancellationToken cancellation) {
                    return m_dependencies.loopSleep(duration, std::move(cancellation));
                },
            .showSignIn = [this](GatewaySession& session) { m_dependencies.showSignIn(session); },
            .log = [this]() -> DiagnosticLog& { return log(); },
            .report =
                [this](const QDateTime& generatedAt) {
                    return diagnostics().diagnosticsReport(generatedAt);
                },
            .serverSummaries = [this] { return diagnostics().serverSummaries(); }},
        LiveDebugSupport::FollowUps{
            .confirmOwner =
                [this](QString reason, QString step) {
                    return credentialGate().confirmOwner(reason, step);
                },
            .updateServer =
                [this](const Server& server) { serverConnections().updateServer(server); },
            .makeDefault =
                [this](const QUuid& serverId) { serverConnections().makeDefault(serverId); }});
}

} // namespace pelicarte
