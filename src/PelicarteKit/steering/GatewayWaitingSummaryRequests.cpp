/*
 * Looks up the waiting summary client at the gateway on each call and keeps nothing itself.
 */
#include "PelicarteKit/steering/GatewayWaitingSummaryRequests.h"

#include "PelicarteKit/account/GatewayClientsAsking.h"

namespace pelicarte {

std::shared_ptr<OpenAIChatClienting> GatewayWaitingSummaryRequests::chat() {
    return m_gateway.client(GatewayFeature::waitingSummary);
}

} // namespace pelicarte
