// The waiting-decision summary of each session that waits on the user, and the steering trigger.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/StatusSampling.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/model/Steering.h"
#include "PelicarteKit/model/SteeringRun.h"
#include "PelicarteKit/model/SteeringTriggers.h"

#include "PelicarteCore/dispatch/OpenAIChatClienting.h"
#include "PelicarteCore/dispatch/WaitingDecisionSummarizer.h"

#include <QPointer>

namespace pelicarte {

namespace waiting_summaries {

// A changed screen gets a new summary at most this often once one is stored.
constexpr qint64 summaryCooldownMs = 30'000;
constexpr double summaryTimeoutSeconds = 25;
const QString missingPromptError =
    QStringLiteral("Pick a steering prompt for this session in the Steer popover.");
const QString signedOutError =
    QStringLiteral("Sign in to your Norvanta account in Settings > Account to enable steering.");

size_t fingerprint(const QString& scrollbackTail, const QString& context) {
    return qHash(scrollbackTail + QChar(0) + context);
}

void setError(Published<QHash<QString, QString>>& errors, const QString& key,
              const QString& message) {
    if (const auto shown = errors.get().constFind(key);
        shown == errors.get().cend() || *shown != message)
        errors.modify([&](QHash<QString, QString>& map) { map.insert(key, message); });
}

} // namespace waiting_summaries

std::optional<QString> AppModel::loadOpenAIAPIKey() const {
    const GatewaySession& session = *m_dependencies.gatewaySession;
    if (session.sessionExpired.get())
        return std::nullopt;
    return session.apiKey.get();
}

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

void AppModel::considerSteering(const SessionStateKey& key, std::optional<AwaitingState> state,
                                const QString& scrollbackTail) {
    const QString steeringKey =
        PerSessionSteeringConfig::storageKey(key.serverId, key.socketName, key.sessionName);
    const auto& configs = steering().steeringConfigs.get();
    const auto found = configs.constFind(steeringKey);
    if (found == configs.cend() || found->mode == SteeringMode::off)
        return;
    PerSessionSteeringConfig config = *found;
    config.mode = PerSessionSteeringConfig::effectiveMode(config.mode, key.sessionName);
    const QList<SteeringPrompt>& prompts = steering().steeringPrompts.get();
    const auto prompt =
        std::find_if(prompts.cbegin(), prompts.cend(), [&](const SteeringPrompt& p) {
            return config.promptId && p.id == *config.promptId;
        });
    Published<QHash<QString, QString>>& errors = steeringTriggers().steeringErrors;
    if (prompt == prompts.cend()) {
        waiting_summaries::setError(errors, steeringKey, waiting_summaries::missingPromptError);
        return;
    }
    const std::optional<QString> apiKey = loadOpenAIAPIKey();
    if (!apiKey) {
        waiting_summaries::setError(errors, steeringKey, waiting_summaries::signedOutError);
        return;
    }
    runSteering({steeringKey, key, state, scrollbackTail, m_dependencies.clock(), config, *prompt,
                 *apiKey, steering().steeringModelName.get(),
                 steering().steeringEscalationEnabled.get(),
                 QString::fromLatin1(steeringEscalationUseCase)});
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
