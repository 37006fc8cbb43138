// Wires the waiting summaries to the sign-in, the sampled screens and the steering settings.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/model/GatewayClients.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/Steering.h"
#include "PelicarteKit/model/SteeringTriggers.h"

namespace pelicarte {

std::unique_ptr<SteeringTriggers>
AppModel::makeSteeringTriggers(const AppModelDependencies& dependencies) {
    return std::make_unique<SteeringTriggers>(
        SteeringTriggers::Sources{
            .model = this,
            .session = dependencies.gatewaySession,
            .scrollbackTail =
                [this](const SessionStateKey& key) {
                    return statusSampling().recentScrollbackTails().value(key);
                },
            .steeringContext =
                [this](const QString& key) {
                    return steering().steeringConfigs.get().value(key).context;
                },
            .steeringModelName = [this] { return steering().steeringModelName.get(); },
            .clock = [this] { return m_dependencies.clock(); },
            .askForSummary =
                [this](const SessionStateKey& key, AwaitingState state) {
                    ensureWaitingDecisionSummary(key.serverId, key.sessionName, key.socketName,
                                                 state);
                }},
        SteeringTriggers::Summarizer{
            .chat = [this] { return gatewayClients().client(GatewayFeature::waitingSummary); }});
}

void AppModel::ensureWaitingDecisionSummary(const QUuid& serverId, const QString& sessionName,
                                            const std::optional<QString>& socketName,
                                            AwaitingState state) {
    steeringTriggers().ensureWaitingDecisionSummary(serverId, sessionName, socketName, state);
}

void AppModel::clearWaitingDecisionSummary(const QUuid& serverId, const QString& sessionName,
                                           const std::optional<QString>& socketName) {
    steeringTriggers().clearWaitingDecisionSummary(serverId, sessionName, socketName);
}

void AppModel::evictWaitingDecisionState(const SessionStateKey& key) {
    steeringTriggers().evictWaitingDecisionState(key);
}

} // namespace pelicarte
