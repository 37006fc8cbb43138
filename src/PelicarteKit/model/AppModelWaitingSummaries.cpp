// Wires the waiting summaries to the sign-in, the sampled screens and the steering settings.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"

#include "PelicarteKit/account/GatewayClients.h"
#include "PelicarteKit/model/Steering.h"
#include "PelicarteKit/model/SteeringTriggers.h"
#include "PelicarteKit/sampling/StatusSampling.h"

namespace pelicarte {

std::unique_ptr<SteeringTriggers> AppModel::Wiring::makeSteeringTriggers(AppModel& model) {
    return std::make_unique<SteeringTriggers>(
        SteeringTriggers::Sources{
            .model = &model,
            .session = model.m_dependencies.gatewaySession,
            .scrollbackTail =
                [&model](const SessionStateKey& key) {
                    return model.statusSampling().recentScrollbackTails().value(key);
                },
            .steeringContext =
                [&model](const QString& key) {
                    return model.steering().steeringConfigs.get().value(key).context;
                },
            .steeringModelName = [&model] { return model.steering().steeringModelName.get(); },
            .clock = model.m_dependencies.clock},
        SteeringTriggers::Summarizer{.chat = [&model] {
            return model.gatewayClients().client(GatewayFeature::waitingSummary);
        }});
}

} // namespace pelicarte
