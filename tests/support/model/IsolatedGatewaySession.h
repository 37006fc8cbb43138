#pragma once

#include "support/model/FakeGatewayCredentials.h"
#include "support/model/FakeGatewayKeyIssuer.h"

#include <memory>

namespace pelicarte {
class GatewaySession;
}

namespace pelicarte::testing {

// A signed-out session over an in-memory credential store and an unreachable identity service
// (each a fresh fake unless given), telling telemetry nothing.
std::shared_ptr<GatewaySession>
isolatedGatewaySession(std::shared_ptr<FakeGatewayCredentials> credentials = {},
                       std::shared_ptr<FakeGatewayKeyIssuer> identity = {});

} // namespace pelicarte::testing
