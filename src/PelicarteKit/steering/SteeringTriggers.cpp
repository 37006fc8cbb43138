/*
 * Follows the status samples of sessions and keeps a chat-written summary for those that wait. A
 * sample either asks for a summary or clears the stored one, and an ask goes to the asker if there
 * is one, otherwise to the request made here. That request passes a row of gates, marks its key as
 * in flight, and on a decoded reply stores the summary together with a fingerprint of the screen
 * and context it describes. The summaries, fingerprints, attempt times and in-flight set share one
 * storage key per session, so they must be filled and emptied in step.
 */
#include "PelicarteKit/steering/SteeringTriggers.h"

#include "PelicarteKit/account/GatewaySessionReading.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/steering/Steering.h"
#include "PelicarteKit/steering/WaitingSummaryAsking.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/dispatch/OpenAIChatClienting.h"
#include "PelicarteCore/model/PerSessionSteeringConfig.h"

#include <QPointer>

namespace pelicarte {

namespace waiting_summaries {

// A changed screen gets a new summary at most this often once one is stored.
constexpr qint64 summaryCooldownMs = 30'000;
constexpr double summaryTimeoutSeconds = 25;

size_t fingerprintOf(const QString& scrollbackTail, const QString& context) {
    // The null character keeps the two parts apart: without it, tail "ab" with context "c" would
    // hash the same as tail "a" with context "bc".
    return qHash(scrollbackTail + QChar(0) + context);
}

} // namespace waiting_summaries

SteeringTriggers::SteeringTriggers(Sources sources,
                                   std::unique_ptr<WaitingSummaryRequests> requests)
    : m_sources(std::move(sources)), m_summarizer(std::move(requests)) {
    connect(&m_sources.statusSampling, &StatusSamplingReading::paneSampleApplied, this,
            &SteeringTriggers::followSample);
    connect(&m_sources.statusSampling, &StatusSamplingReading::sessionDropped, this,
            &SteeringTriggers::evictWaitingDecisionState);
}

// A session that waits on a decision, sits ready or is being typed into keeps its summary.
void SteeringTriggers::followSample(const AppliedSample& sample) {
    // An empty optional equals none of the states, so a sample without a state takes the clearing
    // branch.
    const std::optional<AwaitingState> state = sample.sampled;
    if (state == AwaitingState::agentAwaitingDecision || state == AwaitingState::agentReady ||
        state == AwaitingState::agentReadyUserTyping)
        askForSummary(sample.key, *state);
    else
        clearWaitingDecisionSummary(sample.key.serverId, sample.key.sessionName,
                                    sample.key.socketName);
}

void SteeringTriggers::ensureWaitingDecisionSummary(const QUuid& serverId,
                                                    const QString& sessionName,
                                                    const std::optional<QString>& socketName,
                                                    AwaitingState state) {
    // A session being typed into gets here through followSample and stops: its stored summary
    // stays, but no request starts.
    if (state != AwaitingState::agentAwaitingDecision && state != AwaitingState::agentReady)
        return;
    // These early returns record no attempt, so the next sample may ask as soon as a key or some
    // screen text is there.
    const std::optional<QString> apiKey = m_sources.session->apiKey().get();
    if (!apiKey || apiKey->isEmpty())
        return;
    const QString tail =
        m_sources.statusSampling.recentScrollbackTails().value({serverId, sessionName, socketName});
    if (tail.isEmpty())
        return;
    const QString key = PerSessionSteeringConfig::storageKey(serverId, socketName, sessionName);
    const QString context = m_sources.steering.steeringConfigs().get().value(key).context;
    // One request per key at a time. Nothing suspends between this test and the insertion below.
    if (m_waitingSummaryInFlight.get().contains(key))
        return;
    const size_t fingerprint = waiting_summaries::fingerprintOf(tail, context);
    // Fingerprints are written only along with a summary, so a match means the stored one was made
    // from this same tail and context.
    if (const auto stored = m_fingerprints.constFind(key);
        stored != m_fingerprints.cend() && *stored == fingerprint)
        return;
    const QDateTime now = m_sources.clock.now();
    // The cooldown holds only while a summary is stored. With the last attempt at 0 s, a screen
    // changed at 12 s is turned away (12000 < 30000) and one at 30 s goes through. After a failed
    // first request nothing is stored, so the next sample asks again without waiting.
    if (const auto last = m_lastAttemptAt.constFind(key);
        m_waitingDecisionSummaries.get().contains(key) && last != m_lastAttemptAt.cend() &&
        last->msecsTo(now) < waiting_summaries::summaryCooldownMs)
        return;
    const bool idle = state != AwaitingState::agentAwaitingDecision;
    // Counts from the start of the request, not from its reply: a reply that takes 20 s leaves 10
    // s of the cooldown.
    m_lastAttemptAt.insert(key, now);
    OpenAIChatRequest request;
    request.systemPrompt = m_summarizer->systemPrompt(idle);
    request.model = m_sources.steering.steeringModelName().get();
    request.userContent = m_summarizer->userContent(tail, idle, context);
    request.requireJSON = true;
    request.timeoutSeconds = waiting_summaries::summaryTimeoutSeconds;
    // Marked before the task starts. Were it done after, a task that finished early would remove
    // the key first and the late insertion would block the session's later requests.
    m_waitingSummaryInFlight.modify([&](QSet<QString>& keys) { keys.insert(key); });
    // The closure holds its own copies and a shared client, so the request does not need this
    // object to outlive it. The QPointer turns null if the object is destroyed, hence the tests
    // after the wait.
    TaskHandle::start([self = QPointer<SteeringTriggers>(this), client = m_summarizer->chat(),
                       request, apiKey = *apiKey, key,
                       fingerprint](CancellationToken) -> QCoro::Task<void> {
        std::optional<WaitingDecisionSummary> summary;
        try {
            const QString reply = co_await client->send(request, apiKey);
            if (self)
                summary = self->m_summarizer->decode(reply);
        } catch (...) {
            // Not shown: a later sample asks again.
        }
        if (!self)
            co_return;
        // Comes before the test of the summary, so that a failed or undecodable reply frees the
        // key too.
        self->m_waitingSummaryInFlight.modify([&](QSet<QString>& keys) { keys.remove(key); });
        if (!summary)
            co_return;
        self->m_waitingDecisionSummaries.modify(
            [&](QHash<QString, WaitingDecisionSummary>& map) { map.insert(key, *summary); });
        // This is the fingerprint taken when the request began. If the screen changed meanwhile,
        // the next sample does not match it and can ask again.
        self->m_fingerprints.insert(key, fingerprint);
    });
}

void SteeringTriggers::askForSummary(const SessionStateKey& key, AwaitingState state) {
    // The asker replaces the whole path, so none of the gates in ensureWaitingDecisionSummary
    // apply to it here.
    if (m_sources.asker)
        m_sources.asker->askForSummary(key, state);
    else
        ensureWaitingDecisionSummary(key.serverId, key.sessionName, key.socketName, state);
}

void SteeringTriggers::clearWaitingDecisionSummary(const QUuid& serverId,
                                                   const QString& sessionName,
                                                   const std::optional<QString>& socketName) {
    const QString key = PerSessionSteeringConfig::storageKey(serverId, socketName, sessionName);
    // Samples of sessions that do not wait keep arriving here, so the published map is modified
    // only when there is something to remove.
    if (m_waitingDecisionSummaries.get().contains(key))
        m_waitingDecisionSummaries.modify(
            [&](QHash<QString, WaitingDecisionSummary>& map) { map.remove(key); });
    // Left in place, this would match when the same screen came back, and the cleared summary
    // would not be asked for again.
    m_fingerprints.remove(key);
    m_lastAttemptAt.remove(key);
}

void SteeringTriggers::evictWaitingDecisionState(const SessionStateKey& key) {
    clearWaitingDecisionSummary(key.serverId, key.sessionName, key.socketName);
    const QString steeringKey =
        PerSessionSteeringConfig::storageKey(key.serverId, key.socketName, key.sessionName);
    // Frees the key, which clearing alone does not, so a session that returns under it can ask
    // without waiting for the old reply.
    if (m_waitingSummaryInFlight.get().contains(steeringKey))
        m_waitingSummaryInFlight.modify([&](QSet<QString>& keys) { keys.remove(steeringKey); });
}

std::optional<WaitingDecisionSummary>
SteeringTriggers::waitingDecisionSummary(const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName) const {
    const auto& summaries = m_waitingDecisionSummaries.get();
    const auto found = summaries.constFind(
        PerSessionSteeringConfig::storageKey(serverId, socketName, sessionName));
    return found == summaries.cend() ? std::nullopt : std::optional(*found);
}

bool SteeringTriggers::isWaitingDecisionSummaryInFlight(
    const QUuid& serverId, const QString& sessionName,
    const std::optional<QString>& socketName) const {
    return m_waitingSummaryInFlight.get().contains(
        PerSessionSteeringConfig::storageKey(serverId, socketName, sessionName));
}

void SteeringTriggers::regenerateWaitingDecisionSummary(const QUuid& serverId,
                                                        const QString& sessionName,
                                                        const std::optional<QString>& socketName,
                                                        AwaitingState state) {
    const QString key = PerSessionSteeringConfig::storageKey(serverId, socketName, sessionName);
    // Opens the fingerprint and cooldown gates while leaving the stored summary readable until a
    // new one replaces it. The in-flight gate still holds.
    m_fingerprints.remove(key);
    m_lastAttemptAt.remove(key);
    askForSummary({serverId, sessionName, socketName}, state);
}

} // namespace pelicarte
