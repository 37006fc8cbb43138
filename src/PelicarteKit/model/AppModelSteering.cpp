// Wires the steering feature to the model's stores, sign-in and samples.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/steering/Steering.h"

namespace pelicarte {

// The chat client is the one source read at each use, so a client replaced in the dependencies
// later is picked up. The rest are taken now, so status sampling and storage notices must be built
// beforehand.
std::unique_ptr<Steering> AppModel::Wiring::makeSteering(AppModel& model) {
    return std::make_unique<Steering>(Steering::Sources{
        .model = &model,
        .promptStore = model.m_dependencies.steeringPromptStore,
        .configStore = model.m_dependencies.steeringConfigStore,
        .session = model.m_dependencies.gatewaySession,
        .statusSampling = model.m_statusSampling.get(),
        .storageNotices = model.m_storageNotices.get(),
        .chatClient = [&model] { return model.m_dependencies.steeringChatClient; },
        .clock = model.m_dependencies.clock});
}

} // namespace pelicarte
