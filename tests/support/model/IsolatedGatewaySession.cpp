#include "support/model/IsolatedGatewaySession.h"

#include "PelicarteKit/account/GatewaySession.h"

namespace pelicarte::testing {

std::shared_ptr<GatewaySession>
isolatedGatewaySession(std::shared_ptr<FakeGatewayCredentials> credentials,
                       std::shared_ptr<FakeGatewayKeyIssuer> identity) {
    auto session = std::make_shared<GatewaySession>(GatewaySession::Sources{
        credentials ? std::move(credentials) : std::make_shared<FakeGatewayCredentials>(),
        identity ? std::move(identity) : std::make_shared<FakeGatewayKeyIssuer>()});
    session->reportSignInFailure = [](const TelemetryEvent&) {};
    return session;
}

} // namespace pelicarte::testing
