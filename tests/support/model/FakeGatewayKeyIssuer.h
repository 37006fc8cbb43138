#pragma once

#include "PelicarteKit/account/GatewayKeyIssuing.h"

#include <QList>

namespace pelicarte::testing {

// An identity service that records what it is asked. A rotation fails as an unreachable service
// unless a key is set to hand out, or is refused as unauthorized while refusing; revocations
// succeed.
class FakeGatewayKeyIssuer final : public GatewayKeyIssuing {
public:
    static constexpr const char* unreachable = "no identity service in tests";

    QCoro::Task<MintResult> rotateGatewayKey(RotateRequest request) override;
    QCoro::Task<> revokeKey(KeyRevocation revocation) override;
    QCoro::Task<> revokeClientInstance(ClientInstanceRevocation revocation) override;

    std::optional<MintResult> issued;
    bool refusing = false;
    QList<RotateRequest> rotations;
    QList<KeyRevocation> keyRevocations;
    QList<ClientInstanceRevocation> instanceRevocations;
};

} // namespace pelicarte::testing
