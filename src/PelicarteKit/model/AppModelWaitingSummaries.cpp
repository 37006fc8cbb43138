// Wires the waiting summaries to the gateway's waiting-summary client.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"

#include "PelicarteKit/account/GatewayClients.h"
#include "PelicarteKit/steering/SteeringTriggers.h"

namespace pelicarte {

// The pointers are copied out of the model here, so the status sampling, the steering and the
// gateway clients must already be built when this runs.
std::unique_ptr<SteeringTriggers> AppModel::Wiring::makeSteeringTriggers(AppModel& model) {
    return std::make_unique<SteeringTriggers>(
        SteeringTriggers::Sources{.model = &model,
                                  .session = model.m_dependencies.gatewaySession,
                                  .statusSampling = model.m_statusSampling.get(),
                                  .steering = model.m_steering.get(),
                                  .clock = model.m_dependencies.clock},
        SteeringTriggers::Summarizer{.chat = [gateway = model.m_gatewayClients.get()] {
            // Runs when a chat client is asked for, not during wiring, so the gateway client is
            // made at the first request and then shared.
            return gateway->client(GatewayFeature::waitingSummary);
        }});
}

} // namespace pelicarte
