// Status sampling: a sweep's rows are classified off the GUI thread, then published on it.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/UtilityPool.h"

#include "PelicarteCore/status/ActivityLines.h"
#include "PelicarteCore/status/AwaitingPrompt.h"
#include "PelicarteCore/status/ComposerChecks.h"
#include "PelicarteCore/status/SessionStatus.h"
#include "PelicarteCore/tmux/AgentProfile.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace pelicarte {

namespace {

AppModel::PaneSampleClassification classify(const PaneTail& row, const QUuid& serverId,
                                            const QSet<SessionStateKey>& everSawAgent,
                                            const QHash<SessionStateKey, int>& consecutiveDead) {
    AppModel::PaneSampleClassification result;
    result.key = {serverId, row.sessionName, row.socketName};
    const bool hasEverSeenAgent = everSawAgent.contains(result.key);
    result.cleanedTail = SessionStatus::stripANSI(row.tail);
    const SessionStatus::AliveDebounce alive =
        SessionStatus::debounceAgentAlive(row.agentAlive, consecutiveDead.value(result.key, 0));
    // The classifier reads the raw capture, not the cleaned copy.
    result.state = SessionStatus::detect({row.tail, hasEverSeenAgent,
                                          SessionStatus::inputDraftIsDimGhost(row.escapedBottom),
                                          row.currentCommand, alive.effective, row.processTree});
    result.agentKind =
        AgentProfile::identify(row.currentCommand, row.processTree, result.cleanedTail).kind;
    if (result.agentKind == AgentKind::claude || result.agentKind == AgentKind::unknown)
        result.subagentCount = SessionStatus::runningSubagentCount(row.tail);
    if (result.state == AwaitingState::agentAwaitingDecision) {
        const auto prompt = SessionStatus::awaitingPrompt(row.tail);
        result.awaitingPromptIsRateLimit =
            prompt && prompt->kind == SessionStatus::WaitingPromptKind::rateLimit;
    }
    result.scrollbackHasAgentTraces =
        !hasEverSeenAgent && SessionStatus::scrollbackContainsAgentTraces(row.tail);
    result.outputSignature = SessionStatus::stableOutputSignature(row.tail);
    result.consecutiveAgentDead = alive.newConsecutiveDead;
    return result;
}

} // namespace

QList<AppModel::PaneSampleClassification>
AppModel::classifyPaneSamples(const QList<PaneTail>& tails, const QUuid& serverId,
                              const QSet<SessionStateKey>& everSawAgent,
                              const QHash<SessionStateKey, int>& consecutiveAgentDead) {
    QList<PaneSampleClassification> classifications;
    classifications.reserve(tails.size());
    for (const PaneTail& row : tails)
        classifications.append(classify(row, serverId, everSawAgent, consecutiveAgentDead));
    return classifications;
}

// The text work runs on a pool thread over copies taken now; the result is published even when
// a later sweep of the server started meanwhile (panes discard stale authority by its epoch).
QCoro::Task<void> AppModel::applyPaneTailsDetached(QList<PaneTail> tails, QUuid serverId,
                                                   std::optional<quint64> authorityEpoch) {
    QPointer<AppModel> model(this);
    QFuture<QList<PaneSampleClassification>> work =
        QtConcurrent::run(&utilityPool(), [tails, serverId, everSaw = m_sessionsEverSawAgent,
                                           dead = m_sessionsConsecutiveAgentDead] {
            return classifyPaneSamples(tails, serverId, everSaw, dead);
        });
    const QList<PaneSampleClassification> classifications = co_await work;
    if (model)
        model->publishPaneSamples(tails, classifications, serverId, authorityEpoch);
}

void AppModel::applyPaneTails(const QList<PaneTail>& tails, const QUuid& serverId) {
    publishPaneSamples(tails,
                       classifyPaneSamples(tails, serverId, m_sessionsEverSawAgent,
                                           m_sessionsConsecutiveAgentDead),
                       serverId, std::nullopt);
}

void AppModel::stopStatusSampler() {
    if (m_statusSamplerTask)
        m_statusSamplerTask->cancel();
    m_statusSamplerTask.reset();
}

bool AppModel::debugStatusSamplerEnabled() {
    static const bool enabled = qgetenv("PELICARTE_DEBUG_STATUS") == "1";
    return enabled;
}

} // namespace pelicarte
