#pragma once

#include "PelicarteKit/account/GatewayKeyIssuing.h"

#include <QList>

#include <coroutine>

namespace pelicarte::testing {

// An identity service that records what it is asked. A rotation fails as an unreachable service
// unless a key is set to hand out, or is refused as unauthorized while refusing; while holding, it
// waits for release before it answers. Revocations succeed.
class FakeGatewayKeyIssuer final : public GatewayKeyIssuing {
public:
    static constexpr const char* unreachable = "no identity service in tests";

    QCoro::Task<MintResult> rotateGatewayKey(RotateRequest request) override;
    QCoro::Task<> revokeKey(KeyRevocation revocation) override;
    QCoro::Task<> revokeClientInstance(ClientInstanceRevocation revocation) override;

    // Answers the rotations held so far, each as the fake stands then.
    void release();

    std::optional<MintResult> issued;
    bool refusing = false;
    bool holding = false;
    QList<RotateRequest> rotations;
    QList<KeyRevocation> keyRevocations;
    QList<ClientInstanceRevocation> instanceRevocations;

private:
    struct Hold;
    QList<std::coroutine_handle<>> m_held;
};

} // namespace pelicarte::testing
