// Wires the steering feature to the model's stores, sign-in and samples.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/Steering.h"

namespace pelicarte {

std::unique_ptr<Steering> AppModel::makeSteering(const AppModelDependencies& dependencies) {
    return std::make_unique<Steering>(
        Steering::Sources{.model = this,
                          .promptStore = dependencies.steeringPromptStore,
                          .configStore = dependencies.steeringConfigStore,
                          .session = dependencies.gatewaySession,
                          .statusSampling = m_statusSampling.get(),
                          .storageNotices = m_storageNotices.get(),
                          .chatClient = [this] { return m_dependencies.steeringChatClient; },
                          .clock = [this] { return m_dependencies.clock(); }});
}

void AppModel::considerSteering(const SessionStateKey& key, std::optional<AwaitingState> state,
                                const QString& scrollbackTail) {
    steering().considerSteering(key, state, scrollbackTail);
}

} // namespace pelicarte
