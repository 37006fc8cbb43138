#include "support/model/FakeGatewayKeyIssuer.h"

#include "PelicarteKit/account/IdentityClient.h"

namespace pelicarte::testing {

QCoro::Task<GatewayKeyIssuing::MintResult>
FakeGatewayKeyIssuer::rotateGatewayKey(RotateRequest request) {
    rotations.append(request);
    if (refusing)
        throw IdentityClient::AuthError::unauthorized();
    if (!issued)
        throw IdentityClient::AuthError::network(QLatin1String(unreachable));
    co_return *issued;
}

QCoro::Task<> FakeGatewayKeyIssuer::revokeKey(KeyRevocation revocation) {
    keyRevocations.append(std::move(revocation));
    co_return;
}

QCoro::Task<> FakeGatewayKeyIssuer::revokeClientInstance(ClientInstanceRevocation revocation) {
    instanceRevocations.append(std::move(revocation));
    co_return;
}

} // namespace pelicarte::testing
