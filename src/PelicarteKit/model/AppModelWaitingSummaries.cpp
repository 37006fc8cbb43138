// The waiting-decision summary of each session that waits on the user.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/StatusSampling.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/model/GatewayClients.h"
#include "PelicarteKit/model/Steering.h"
#include "PelicarteKit/model/SteeringTriggers.h"

#include "PelicarteCore/dispatch/OpenAIChatClienting.h"
#include "PelicarteCore/dispatch/WaitingDecisionSummarizer.h"

#include <QPointer>

namespace pelicarte {

namespace waiting_summaries {

// A changed screen gets a new summary at most this often once one is stored.
constexpr qint64 summaryCooldownMs = 30'000;
constexpr double summaryTimeoutSeconds = 25;

size_t fingerprint(const QString& scrollbackTail, const QString& context) {
    return qHash(scrollbackTail + QChar(0) + context);
}

} // namespace waiting_summaries

void AppModel::ensureWaitingDecisionSummary(const QUuid& serverId, const QString& sessionName,
                                            const std::optional<QString>& socketName,
                                            AwaitingState state) {
    if (state != AwaitingState::agentAwaitingDecision && state != AwaitingState::agentReady)
        return;
    const std::optional<QString> apiKey = m_dependencies.gatewaySession->apiKey.get();
    if (!apiKey || apiKey->isEmpty())
        return;
    const QString tail =
        statusSampling().recentScrollbackTails().value({serverId, sessionName, socketName});
    if (tail.isEmpty())
        return;
    const QString key = PerSessionSteeringConfig::storageKey(serverId, socketName, sessionName);
    const QString context = steering().steeringConfigs.get().value(key).context;
    SteeringTriggers& triggers = steeringTriggers();
    if (triggers.waitingSummaryInFlight.get().contains(key))
        return;
    const size_t fingerprint = waiting_summaries::fingerprint(tail, context);
    if (const auto stored = triggers.waitingSummaryFingerprints.constFind(key);
        stored != triggers.waitingSummaryFingerprints.cend() && *stored == fingerprint)
        return;
    const QDateTime now = m_dependencies.clock();
    if (const auto last = triggers.waitingSummaryLastAttemptAt.constFind(key);
        triggers.waitingDecisionSummaries.get().contains(key) &&
        last != triggers.waitingSummaryLastAttemptAt.cend() &&
        last->msecsTo(now) < waiting_summaries::summaryCooldownMs)
        return;
    const bool idle = state != AwaitingState::agentAwaitingDecision;
    triggers.waitingSummaryLastAttemptAt.insert(key, now);
    OpenAIChatRequest request;
    request.systemPrompt = waitingSummarySystemPrompt(idle);
    request.model = steering().steeringModelName.get();
    request.userContent = waitingSummaryUserContent(tail, idle, context);
    request.requireJSON = true;
    request.timeoutSeconds = waiting_summaries::summaryTimeoutSeconds;
    triggers.waitingSummaryInFlight.modify([&](QSet<QString>& keys) { keys.insert(key); });
    TaskHandle::start([model = QPointer<AppModel>(this), client = waitingSummaryChat(), request,
                       apiKey = *apiKey, key, fingerprint](CancellationToken) -> QCoro::Task<void> {
        std::optional<WaitingDecisionSummary> summary;
        try {
            const QString reply = co_await client->send(request, apiKey);
            if (model)
                summary = model->decodeWaitingSummary(reply);
        } catch (...) {
            // Not shown: a later sample asks again.
        }
        if (!model)
            co_return;
        SteeringTriggers& done = model->steeringTriggers();
        done.waitingSummaryInFlight.modify([&](QSet<QString>& keys) { keys.remove(key); });
        if (!summary)
            co_return;
        done.waitingDecisionSummaries.modify(
            [&](QHash<QString, WaitingDecisionSummary>& map) { map.insert(key, *summary); });
        done.waitingSummaryFingerprints.insert(key, fingerprint);
    });
}

void AppModel::clearWaitingDecisionSummary(const QUuid& serverId, const QString& sessionName,
                                           const std::optional<QString>& socketName) {
    const QString key = PerSessionSteeringConfig::storageKey(serverId, socketName, sessionName);
    SteeringTriggers& triggers = steeringTriggers();
    if (triggers.waitingDecisionSummaries.get().contains(key))
        triggers.waitingDecisionSummaries.modify(
            [&](QHash<QString, WaitingDecisionSummary>& map) { map.remove(key); });
    triggers.waitingSummaryFingerprints.remove(key);
    triggers.waitingSummaryLastAttemptAt.remove(key);
}

void AppModel::evictWaitingDecisionState(const SessionStateKey& key) {
    clearWaitingDecisionSummary(key.serverId, key.sessionName, key.socketName);
    const QString steeringKey =
        PerSessionSteeringConfig::storageKey(key.serverId, key.socketName, key.sessionName);
    SteeringTriggers& triggers = steeringTriggers();
    if (triggers.waitingSummaryInFlight.get().contains(steeringKey))
        triggers.waitingSummaryInFlight.modify(
            [&](QSet<QString>& keys) { keys.remove(steeringKey); });
}

std::optional<WaitingDecisionSummary>
AppModel::waitingDecisionSummary(const QUuid& serverId, const QString& sessionName,
                                 const std::optional<QString>& socketName) const {
    const auto& summaries = steeringTriggers().waitingDecisionSummaries.get();
    const auto found = summaries.constFind(
        PerSessionSteeringConfig::storageKey(serverId, socketName, sessionName));
    return found == summaries.cend() ? std::nullopt : std::optional(*found);
}

bool AppModel::isWaitingDecisionSummaryInFlight(const QUuid& serverId, const QString& sessionName,
                                                const std::optional<QString>& socketName) const {
    return steeringTriggers().waitingSummaryInFlight.get().contains(
        PerSessionSteeringConfig::storageKey(serverId, socketName, sessionName));
}

void AppModel::regenerateWaitingDecisionSummary(const QUuid& serverId, const QString& sessionName,
                                                const std::optional<QString>& socketName,
                                                AwaitingState state) {
    const QString key = PerSessionSteeringConfig::storageKey(serverId, socketName, sessionName);
    steeringTriggers().waitingSummaryFingerprints.remove(key);
    steeringTriggers().waitingSummaryLastAttemptAt.remove(key);
    ensureWaitingDecisionSummary(serverId, sessionName, socketName, state);
}

std::shared_ptr<OpenAIChatClienting> AppModel::waitingSummaryChat() {
    return gatewayClients().client(GatewayFeature::waitingSummary);
}

QString AppModel::waitingSummarySystemPrompt(bool idle) const {
    return WaitingDecisionSummarizer::systemPrompt(idle);
}

QString AppModel::waitingSummaryUserContent(const QString& scrollbackTail, bool idle,
                                            const QString& context) const {
    return WaitingDecisionSummarizer::userContent(scrollbackTail, idle, context);
}

std::optional<WaitingDecisionSummary> AppModel::decodeWaitingSummary(const QString& reply) const {
    return WaitingDecisionSummarizer::decode(reply);
}

} // namespace pelicarte
