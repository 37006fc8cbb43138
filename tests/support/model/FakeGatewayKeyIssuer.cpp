/*
 * Answers key rotations from fields the test sets, and can park them as suspended coroutines until
 * release resumes them. A request is recorded before it can suspend, so a test can see a rotation
 * that is still held.
 */
#include "support/model/FakeGatewayKeyIssuer.h"

#include "PelicarteKit/account/IdentityClient.h"

#include <utility>

namespace pelicarte::testing {

struct FakeGatewayKeyIssuer::Hold {
    FakeGatewayKeyIssuer& issuer;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> rotation) { issuer.m_held.append(rotation); }
    void await_resume() const noexcept {}
};

QCoro::Task<GatewayKeyIssuing::MintResult>
FakeGatewayKeyIssuer::rotateGatewayKey(RotateRequest request) {
    rotations.append(request);
    if (holding)
        co_await Hold{*this};
    // Read after the wait, so the fields as they stand at release decide; refusing wins over a key
    // that is set.
    if (refusing)
        throw IdentityClient::AuthError::unauthorized();
    if (!issued)
        throw IdentityClient::AuthError::network(QLatin1String(unreachable));
    co_return *issued;
}

void FakeGatewayKeyIssuer::release() {
    holding = false;
    // The list is emptied before anything resumes, so a rotation held anew meanwhile joins a fresh
    // list.
    for (const std::coroutine_handle<> rotation : std::exchange(m_held, {}))
        rotation.resume();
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
