#pragma once

#include "PelicarteKit/steering/WaitingSummaryRequests.h"

namespace pelicarte {

class GatewayClientsAsking;

// The product's requests, through the AI gateway's waiting summary client, made on first use.
class GatewayWaitingSummaryRequests final : public WaitingSummaryRequests {
public:
    explicit GatewayWaitingSummaryRequests(GatewayClientsAsking& gateway) : m_gateway(gateway) {}
    std::shared_ptr<OpenAIChatClienting> chat() override;

private:
    GatewayClientsAsking& m_gateway;
};

} // namespace pelicarte
