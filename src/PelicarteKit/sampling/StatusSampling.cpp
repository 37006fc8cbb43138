// Publishing one sweep's pane samples: the rows classified off the GUI thread, the per-session
// facts and the signals the features that react take them from, then the pruning of sessions
// that vanished and the reboot notice.
#include "PelicarteKit/sampling/StatusSampling.h"

#include "PelicarteCore/concurrency/UtilityPool.h"
#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/events/PublishedChanges.h"
#include "PelicarteKit/servers/SavedServersReading.h"

#include "PelicarteCore/status/ActivityLines.h"
#include "PelicarteCore/status/AwaitingPrompt.h"
#include "PelicarteCore/status/ComposerChecks.h"
#include "PelicarteCore/status/ListedState.h"
#include "PelicarteCore/status/SessionStatus.h"
#include "PelicarteCore/tmux/AgentProfile.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace pelicarte {

namespace {

constexpr int ambiguousSamplesBeforeClearing = 3;
constexpr qsizetype rebootDropThreshold = 2;
constexpr qint64 paneTailSampleLifetimeMs = 10'000;

// True when PELICARTE_DEBUG_STATUS is exactly "1" at first use.
bool statusDebugEnabled() {
    static const bool enabled = qgetenv("PELICARTE_DEBUG_STATUS") == "1";
    return enabled;
}

QString sampledStateText(std::optional<AwaitingState> state) {
    return state ? SessionStatus::rawValue(*state) : QStringLiteral("nil");
}

void statusDebugLine(const QString& sessionName, const QString& text) {
    if (!statusDebugEnabled())
        return;
    const QByteArray line =
        (QStringLiteral("[pelicarte][status] ") + sessionName + QStringLiteral(": ") + text + '\n')
            .toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

// What the state reads of a row besides its tail.
bool sameButTail(const PaneTail& row, const PaneTail& other) {
    return row.escapedBottom == other.escapedBottom && row.currentCommand == other.currentCommand &&
           row.processTree == other.processTree && row.agentAlive == other.agentAlive;
}

// One row read. The state depends on the tail only through the lines that decide it (the recent
// lines), the agent it names and whether it shows an agent's traces: when all of these and the
// rest of what the state reads are as in the previous reading, its state stands and the search
// for it is not run again, as for an agent that redrew a line above them.
StatusSampling::ClassifiedPane
classifyPaneSample(const PaneTail& row, const QUuid& serverId,
                   const QSet<SessionStateKey>& everSawAgent,
                   const QHash<SessionStateKey, int>& consecutiveDead,
                   const StatusSampling::ClassifiedPane* previous) {
    const SessionStateKey key{serverId, row.sessionName, row.socketName};
    StatusSampling::ClassifiedPane pane{
        row, everSawAgent.contains(key), consecutiveDead.value(key, 0), {}, {}, {}};
    StatusSampling::PaneSampleClassification& result = pane.classification;
    result.key = key;
    const bool hasEverSeenAgent = pane.everSawAgent;
    result.cleanedTail = SessionStatus::stripANSI(row.tail);
    pane.decidingLines = SessionStatus::recentLinesOfStripped(result.cleanedTail);
    // Only the lines that were not among the previous reading's are searched for notices.
    pane.decidingNotices =
        previous ? SessionStatus::noticesOfLines(pane.decidingLines, previous->decidingLines,
                                                 previous->decidingNotices)
                 : SessionStatus::noticesOfLines(pane.decidingLines);
    const SessionStatus::AliveDebounce alive =
        SessionStatus::debounceAgentAlive(row.agentAlive, pane.consecutiveAgentDead);
    const AgentProfile& profile =
        AgentProfile::identify(row.currentCommand, row.processTree, result.cleanedTail);
    result.agentKind = profile.kind;
    result.scrollbackHasAgentTraces =
        !hasEverSeenAgent && SessionStatus::strippedTextContainsAgentTraces(result.cleanedTail);
    const bool decided =
        previous && previous->everSawAgent == hasEverSeenAgent &&
        previous->consecutiveAgentDead == pane.consecutiveAgentDead &&
        sameButTail(previous->row, row) && previous->decidingLines == pane.decidingLines &&
        previous->classification.agentKind == result.agentKind &&
        previous->classification.scrollbackHasAgentTraces == result.scrollbackHasAgentTraces;
    if (decided) {
        result.state = previous->classification.state;
        result.awaitingPromptIsRateLimit = previous->classification.awaitingPromptIsRateLimit;
    } else {
        // The classifier reads the lines and the agent already taken from the tail.
        result.state = SessionStatus::detectRead(
            {pane.decidingLines, pane.decidingNotices, profile, result.scrollbackHasAgentTraces,
             hasEverSeenAgent, SessionStatus::inputDraftIsDimGhost(row.escapedBottom),
             alive.effective});
        // The prompt is read from the same recent lines the state was.
        if (result.state == AwaitingState::agentAwaitingDecision) {
            const auto prompt = SessionStatus::classifyAwaitingDecision(
                pane.decidingLines, pane.decidingNotices, std::nullopt);
            result.awaitingPromptIsRateLimit =
                prompt && prompt->kind == SessionStatus::WaitingPromptKind::rateLimit;
        }
    }
    if (result.agentKind == AgentKind::claude || result.agentKind == AgentKind::unknown)
        result.subagentCount = SessionStatus::runningSubagentCountOfStripped(result.cleanedTail);
    // The signature of the tail is the text of its recent lines.
    result.outputSignature = SessionStatus::recentText(pane.decidingLines);
    result.consecutiveAgentDead = alive.newConsecutiveDead;
    return pane;
}

QList<StatusSampling::PaneSampleClassification>
classificationsOf(const QList<PaneTail>& tails, const StatusSampling::ClassifiedPanes& panes,
                  const QUuid& serverId) {
    QList<StatusSampling::PaneSampleClassification> classifications;
    classifications.reserve(tails.size());
    for (const PaneTail& row : tails)
        classifications.append(
            panes.value({serverId, row.sessionName, row.socketName}).classification);
    return classifications;
}

template <typename Map>
void addSampledKeysOf(const Map& map, const QUuid& serverId, QSet<SessionStateKey>& keys) {
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.key().serverId == serverId)
            keys.insert(it.key());
}

void addSampledMembersOf(const QSet<SessionStateKey>& set, const QUuid& serverId,
                         QSet<SessionStateKey>& keys) {
    for (const SessionStateKey& key : set)
        if (key.serverId == serverId)
            keys.insert(key);
}

template <typename Map> QList<SessionStateKey> sampledKeysWhere(const Map& map, const auto& prune) {
    QList<SessionStateKey> keys;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (prune(it.key()))
            keys.append(it.key());
    return keys;
}

template <typename Value>
QSet<SessionStateKey> changedKeys(const QHash<SessionStateKey, Value>& before,
                                  const QHash<SessionStateKey, Value>& after) {
    QSet<SessionStateKey> keys;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (const auto now = after.constFind(it.key()); now == after.cend() || *now != *it)
            keys.insert(it.key());
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()))
            keys.insert(it.key());
    return keys;
}

} // namespace

StatusSampling::StatusSampling(Sources sources) : m_sources(std::move(sources)) {
    connect(&m_sources.savedServers, &SavedServersReading::serverDeleted, this,
            &StatusSampling::forgetServer);
}

StatusSampling::ClassifiedPanes StatusSampling::classifyPanes(
    const QList<PaneTail>& tails, const QUuid& serverId, const QSet<SessionStateKey>& everSawAgent,
    const QHash<SessionStateKey, int>& consecutiveAgentDead, const ClassifiedPanes& previous) {
    // Each pane on a thread of the pool, the calling thread among them: one after another, a
    // thousand panes kept every row's state waiting for about half a second.
    const QList<ClassifiedPane> read = QtConcurrent::blockingMapped<QList<ClassifiedPane>>(
        &utilityPool(), tails, [&](const PaneTail& row) {
            const SessionStateKey key{serverId, row.sessionName, row.socketName};
            const auto last = previous.constFind(key);
            if (last == previous.cend())
                return classifyPaneSample(row, serverId, everSawAgent, consecutiveAgentDead,
                                          nullptr);
            if (last->row == row && last->everSawAgent == everSawAgent.contains(key) &&
                last->consecutiveAgentDead == consecutiveAgentDead.value(key, 0))
                return *last;
            return classifyPaneSample(row, serverId, everSawAgent, consecutiveAgentDead, &*last);
        });
    ClassifiedPanes panes;
    for (const ClassifiedPane& pane : read)
        panes.insert(pane.classification.key, pane);
    return panes;
}

QList<StatusSampling::PaneSampleClassification> StatusSampling::classifyPaneSamples(
    const QList<PaneTail>& tails, const QUuid& serverId, const QSet<SessionStateKey>& everSawAgent,
    const QHash<SessionStateKey, int>& consecutiveAgentDead, const ClassifiedPanes& previous) {
    return classificationsOf(
        tails, classifyPanes(tails, serverId, everSawAgent, consecutiveAgentDead, previous),
        serverId);
}

QCoro::Task<StatusSampling::Classified> StatusSampling::classifyDetached(QList<PaneTail> tails,
                                                                         QUuid serverId) const {
    QFuture<Classified> work =
        QtConcurrent::run(&utilityPool(), [tails, serverId, everSaw = m_sessionsEverSawAgent,
                                           dead = m_sessionsConsecutiveAgentDead,
                                           previous = m_classifiedPanes.value(serverId)] {
            ClassifiedPanes panes = classifyPanes(tails, serverId, everSaw, dead, previous);
            return Classified(classificationsOf(tails, panes, serverId), std::move(panes));
        });
    co_return co_await work;
}

QCoro::Task<void> StatusSampling::applyPaneTailsDetached(QList<PaneTail> tails, QUuid serverId,
                                                         std::optional<quint64> authorityEpoch) {
    QPointer<StatusSampling> sampling(this);
    // The rows that chunks of this sweep published as they are now are not published again.
    const QHash<SessionStateKey, PaneTail> published = m_chunkRows.take(serverId);
    QList<PaneTail> rest;
    ClassifiedPanes kept;
    for (const PaneTail& row : tails) {
        const SessionStateKey key{serverId, row.sessionName, row.socketName};
        const auto chunkRow = published.constFind(key);
        if (chunkRow == published.cend() || *chunkRow != row)
            rest.append(row);
        else if (const auto panes = m_classifiedPanes.constFind(serverId);
                 panes != m_classifiedPanes.cend() && panes->contains(key))
            kept.insert(key, panes->value(key));
    }
    const Classified classified = co_await classifyDetached(rest, serverId);
    if (!sampling)
        co_return;
    kept.insert(classified.second);
    sampling->m_classifiedPanes.insert(serverId, std::move(kept));
    sampling->publishSweep(rest, classified.first, tails, serverId, authorityEpoch);
}

QCoro::Task<void> StatusSampling::applyPaneChunkDetached(QList<PaneTail> chunk, QUuid serverId,
                                                         std::optional<quint64> authorityEpoch) {
    QPointer<StatusSampling> sampling(this);
    // Only rows never sampled before are published early: the others show a state already, and
    // each publication has every follower of the states work out its own again.
    QList<PaneTail> tails;
    for (PaneTail& row : chunk)
        if (!m_recentScrollbackTails.contains({serverId, row.sessionName, row.socketName}))
            tails.append(std::move(row));
    if (tails.isEmpty())
        co_return;
    const Classified classified = co_await classifyDetached(tails, serverId);
    if (!sampling)
        co_return;
    m_classifiedPanes[serverId].insert(classified.second);
    QHash<SessionStateKey, PaneTail>& published = m_chunkRows[serverId];
    const QDateTime now = m_sources.clock.now();
    const bool outer = !std::exchange(m_publishing, true);
    for (qsizetype i = 0; i < std::min(tails.size(), classified.first.size()); ++i) {
        published.insert(classified.first[i].key, tails[i]);
        publishPaneSample(tails[i], classified.first[i], serverId, authorityEpoch, now);
    }
    if (!outer)
        co_return;
    m_publishing = false;
    announceSweepChanges();
}

void StatusSampling::publishListedStates(const QUuid& serverId,
                                         const QList<TmuxSession>& sessions) {
    const QDateTime now = m_sources.clock.now();
    for (const TmuxSession& session : sessions) {
        const SessionStateKey key{serverId, session.name, session.socketName};
        if (publishedState(key) || m_recentScrollbackTails.contains(key) ||
            m_agentsEndedOnRequest.contains(key))
            continue;
        const std::optional<AwaitingState> state = ListedState::of(session, now);
        if (!state)
            continue;
        writeEntry(m_sessionStates, SampleFacet::state, key, state);
        // A guess: the first sample that gives no state clears it rather than keeping it.
        m_unclassifiedSampleCounts.insert(key, ambiguousSamplesBeforeClearing - 1);
    }
}

void StatusSampling::applyPaneTails(const QList<PaneTail>& tails, const QUuid& serverId) {
    ClassifiedPanes panes =
        classifyPanes(tails, serverId, m_sessionsEverSawAgent, m_sessionsConsecutiveAgentDead,
                      m_classifiedPanes.value(serverId));
    const QList<PaneSampleClassification> classifications =
        classificationsOf(tails, panes, serverId);
    m_classifiedPanes.insert(serverId, std::move(panes));
    publishPaneSamples(tails, classifications, serverId, std::nullopt);
}

std::optional<PaneTail> StatusSampling::cachedPaneTailSample(const SessionStateKey& key) const {
    const auto cached = m_recentPaneTailSamples.constFind(key);
    if (cached == m_recentPaneTailSamples.cend() ||
        cached->at.msecsTo(m_sources.clock.now()) >= paneTailSampleLifetimeMs)
        return std::nullopt;
    return cached->sample;
}

void StatusSampling::noteScrollbackTail(const SessionStateKey& key, const QString& cleanedTail) {
    const auto tail = m_recentScrollbackTails.constFind(key);
    if (tail != m_recentScrollbackTails.cend() && *tail == cleanedTail)
        return;
    SampleChanges::Facets facets = SampleFacet::screenTail;
    if (tail == m_recentScrollbackTails.cend())
        facets |= SampleFacet::screenSeen;
    m_recentScrollbackTails.insert(key, cleanedTail);
    m_sampleChanges.note(key, facets);
}

void StatusSampling::noteAgentSeen(const SessionStateKey& key) {
    if (m_sessionsEverSawAgent.contains(key))
        return;
    m_sessionsEverSawAgent.insert(key);
    m_sampleChanges.note(key, SampleFacet::agentSeen);
}

void StatusSampling::noteSweepSucceeded(const QUuid& serverId, const QDateTime& at) {
    m_lastSuccessfulSweepAt.modify(
        [&](QHash<QUuid, QDateTime>& times) { times.insert(serverId, at); });
}

void StatusSampling::forgetServer(const QUuid& serverId) {
    const auto onServer = [&](const auto& entry) { return entry.key().serverId == serverId; };
    m_recentScrollbackTails.removeIf(onServer);
    m_recentPaneTailSamples.removeIf(onServer);
    m_classifiedPanes.remove(serverId);
    m_chunkRows.remove(serverId);
    m_agentsEndedOnRequest.removeIf(onServer);
}

// ---- Publication ----

void StatusSampling::publishPaneSamples(const QList<PaneTail>& rows,
                                        const QList<PaneSampleClassification>& classifications,
                                        const QUuid& serverId,
                                        std::optional<quint64> authorityEpoch) {
    publishSweep(rows, classifications, rows.first(std::min(rows.size(), classifications.size())),
                 serverId, authorityEpoch);
}

void StatusSampling::publishSweep(const QList<PaneTail>& rows,
                                  const QList<PaneSampleClassification>& classifications,
                                  const QList<PaneTail>& sampled, const QUuid& serverId,
                                  std::optional<quint64> authorityEpoch) {
    const QDateTime now = m_sources.clock.now();
    const qsizetype pairs = std::min(rows.size(), classifications.size());
    const bool outer = !std::exchange(m_publishing, true);
    for (qsizetype i = 0; i < pairs; ++i)
        publishPaneSample(rows[i], classifications[i], serverId, authorityEpoch, now);
    prunePaneSamples(sampled, serverId);
    if (!outer)
        return;
    m_publishing = false;
    announceSweepChanges();
}

void StatusSampling::publishPaneSample(const PaneTail& row,
                                       const PaneSampleClassification& classification,
                                       const QUuid& serverId, std::optional<quint64> authorityEpoch,
                                       const QDateTime& now) {
    const SessionStateKey& key = classification.key;
    noteScrollbackTail(key, classification.cleanedTail);
    m_recentPaneTailSamples.insert(key, {row, now});
    if (authorityEpoch)
        Q_EMIT AppEventBus::shared().terminalPaneSampleAccepted(
            {serverId, row.sessionName, row.socketName, terminalReplyMode(row.isAlternateScreen),
             *authorityEpoch});
    const bool everSaw = m_sessionsEverSawAgent.contains(key);
    if (classification.agentKind != AgentKind::unknown)
        writeEntry(m_sessionAgentKinds, SampleFacet::agentKind, key,
                   std::optional(classification.agentKind));
    if (!everSaw && classification.scrollbackHasAgentTraces)
        noteAgentSeen(key);
    if (classification.consecutiveAgentDead == 0)
        m_sessionsConsecutiveAgentDead.remove(key);
    else
        m_sessionsConsecutiveAgentDead.insert(key, classification.consecutiveAgentDead);
    const qint64 subagents = classification.subagentCount;
    writeMembership(m_sessionsWithRunningSubagents, SampleFacet::subagents, key, subagents > 0);
    writeEntry(m_sessionRunningSubagentCounts, SampleFacet::subagents, key,
               subagents > 0 ? std::optional(subagents) : std::nullopt);
    publishSampledState(classification);
    followSampledState(row, classification);
}

std::optional<QString> StatusSampling::scrollbackText(const SessionStateKey& key) const {
    const auto found = m_recentScrollbackTails.constFind(key);
    return found == m_recentScrollbackTails.cend() ? std::nullopt : std::optional(*found);
}

std::optional<AwaitingState> StatusSampling::publishedState(const SessionStateKey& key) const {
    const auto published = m_sessionStates.get().constFind(key);
    return published == m_sessionStates.get().cend() ? std::nullopt : std::optional(*published);
}

void StatusSampling::noteAgentEndedOnRequest(const SessionStateKey& key) {
    m_agentsEndedOnRequest.insert(key, false);
    if (publishedState(key) == AwaitingState::shellAfterAgent)
        writeEntry(m_sessionStates, SampleFacet::state, key, std::optional<AwaitingState>());
}

bool StatusSampling::isShellOfAgentEndedOnRequest(const SessionStateKey& key, AwaitingState state) {
    const auto ended = m_agentsEndedOnRequest.find(key);
    if (ended == m_agentsEndedOnRequest.end())
        return false;
    if (state == AwaitingState::shellAfterAgent)
        return *ended = true;
    // Before its shell shows the agent is on its way out; after it, an agent runs there again.
    if (*ended)
        m_agentsEndedOnRequest.erase(ended);
    return false;
}

void StatusSampling::publishSampledState(const PaneSampleClassification& classification) {
    const SessionStateKey& key = classification.key;
    const std::optional<AwaitingState> previous = publishedState(key);
    if (classification.state && isShellOfAgentEndedOnRequest(key, *classification.state)) {
        if (previous)
            writeEntry(m_sessionStates, SampleFacet::state, key, std::optional<AwaitingState>());
        return;
    }
    if (!classification.state) {
        if (!previous)
            return;
        const int count = m_unclassifiedSampleCounts.value(key, 0) + 1;
        if (count < ambiguousSamplesBeforeClearing) {
            statusDebugLine(key.sessionName,
                            QStringLiteral("ambiguous sample %1/%2, keeping last state ")
                                    .arg(count)
                                    .arg(ambiguousSamplesBeforeClearing) +
                                sampledStateText(previous));
            m_unclassifiedSampleCounts.insert(key, count);
            return;
        }
        statusDebugLine(key.sessionName,
                        QStringLiteral("clearing after %1 ambiguous samples").arg(count));
        writeEntry(m_sessionStates, SampleFacet::state, key, std::optional<AwaitingState>());
        m_unclassifiedSampleCounts.remove(key);
        writeMembership(m_rateLimitedSessionKeys, SampleFacet::rateLimit, key, false);
        return;
    }
    const AwaitingState state = *classification.state;
    if (previous != state)
        statusDebugLine(key.sessionName, sampledStateText(previous) + QStringLiteral(" -> ") +
                                             sampledStateText(state));
    if (previous == AwaitingState::shellAfterAgent && state != AwaitingState::shellAfterAgent)
        Q_EMIT autoResumeStartsAfresh(key);
    writeEntry(m_sessionStates, SampleFacet::state, key, std::optional(state));
    m_unclassifiedSampleCounts.remove(key);
    const bool rateLimited = classification.awaitingPromptIsRateLimit;
    const bool wasRateLimited = m_rateLimitedSessionKeys.get().contains(key);
    if (rateLimited && !wasRateLimited) {
        writeMembership(m_rateLimitedSessionKeys, SampleFacet::rateLimit, key, true);
        Q_EMIT sessionRateLimited(key);
    } else if (!rateLimited && wasRateLimited) {
        writeMembership(m_rateLimitedSessionKeys, SampleFacet::rateLimit, key, false);
        Q_EMIT autoResumeStartsAfresh(key);
    }
}

// The reactions to the published sample, then its pane's title.
void StatusSampling::followSampledState(const PaneTail& row,
                                        const PaneSampleClassification& classification) {
    const SessionStateKey& key = classification.key;
    AppliedSample sample{key,      classification.state,       publishedState(key),
                         row.tail, classification.cleanedTail, {}};
    sample.activity =
        m_activityNotifier.step(m_activityNotifierMemory[key], sample.published,
                                classification.outputSignature, m_sources.clock.now());
    Q_EMIT paneSampleApplied(sample);
    if (row.paneTitle)
        Q_EMIT paneTitleSeen(key, *row.paneTitle);
}

// The sessions of the server that two sweeps in a row missed.
QSet<SessionStateKey> StatusSampling::confirmedMissing(const QUuid& serverId,
                                                       const QSet<SessionStateKey>& sampled) {
    QSet<SessionStateKey> candidates;
    addSampledKeysOf(m_sessionStates.get(), serverId, candidates);
    addSampledKeysOf(m_activityNotifierMemory, serverId, candidates);
    addSampledKeysOf(m_recentScrollbackTails, serverId, candidates);
    addSampledKeysOf(m_sessionAgentChildCounts.get(), serverId, candidates);
    addSampledKeysOf(m_sessionWorkingDirs.get(), serverId, candidates);
    addSampledKeysOf(m_sessionAgentKinds.get(), serverId, candidates);
    addSampledMembersOf(m_sessionsHidingToolActivity.get(), serverId, candidates);
    addSampledKeysOf(m_recentPaneTailSamples, serverId, candidates);
    QSet<SessionStateKey> missing;
    for (const SessionStateKey& key : candidates) {
        if (sampled.contains(key)) {
            m_sessionsMissingFromSampleCounts.remove(key);
            continue;
        }
        if (++m_sessionsMissingFromSampleCounts[key] >= missingSweepsBeforePruning) {
            missing.insert(key);
            m_sessionsMissingFromSampleCounts.remove(key);
        }
    }
    return missing;
}

void StatusSampling::prunePaneSamples(const QList<PaneTail>& rows, const QUuid& serverId) {
    QSet<SessionStateKey> listed;
    for (const TmuxSession& session :
         m_sources.directory.sessionsByServerId().get().value(serverId))
        listed.insert({serverId, session.name, session.socketName});
    QSet<SessionStateKey> sampled;
    for (const PaneTail& row : rows)
        sampled.insert({serverId, row.sessionName, row.socketName});
    const bool hadRows = !rows.isEmpty();
    const QSet<SessionStateKey>& alive = hadRows ? sampled : listed;
    const QSet<SessionStateKey> missing =
        hadRows ? confirmedMissing(serverId, sampled) : QSet<SessionStateKey>();
    const auto shouldPrune = [&](const SessionStateKey& key) {
        return key.serverId == serverId && !alive.contains(key) &&
               (!hadRows || missing.contains(key));
    };

    for (const SessionStateKey& key : sampledKeysWhere(m_sessionStates.get(), shouldPrune))
        forgetSessionState(key);
    for (const SessionStateKey& key : sampledKeysWhere(m_activityNotifierMemory, shouldPrune))
        m_activityNotifierMemory.remove(key);
    for (const SessionStateKey& key : sampledKeysWhere(m_recentScrollbackTails, shouldPrune))
        m_recentScrollbackTails.remove(key);
    QSet<SessionStateKey> viewKeys;
    for (const SessionStateKey& key : m_sessionsHidingToolActivity.get())
        if (shouldPrune(key))
            viewKeys.insert(key);
    for (const SessionStateKey& key : sampledKeysWhere(m_recentPaneTailSamples, shouldPrune))
        viewKeys.insert(key);
    for (const SessionStateKey& key : viewKeys) {
        writeMembership(m_sessionsHidingToolActivity, SampleFacet::toolActivity, key, false);
        m_recentPaneTailSamples.remove(key);
        Q_EMIT sessionDropped(key);
    }
    Q_EMIT sweepPruned(serverId, sampled);
    for (const SessionStateKey& key :
         sampledKeysWhere(m_sessionAgentChildCounts.get(), shouldPrune))
        writeEntry(m_sessionAgentChildCounts, SampleFacet::subagents, key, std::optional<qint64>());
    for (const SessionStateKey& key : sampledKeysWhere(m_sessionWorkingDirs.get(), shouldPrune))
        writeEntry(m_sessionWorkingDirs, SampleFacet::workingDir, key, std::optional<QString>());
    for (const SessionStateKey& key : sampledKeysWhere(m_sessionAgentKinds.get(), shouldPrune))
        writeEntry(m_sessionAgentKinds, SampleFacet::agentKind, key, std::optional<AgentKind>());

    if (hadRows) {
        QSet<QString> liveIdentities;
        for (const SessionStateKey& key : listed + sampled)
            liveIdentities.insert(key.identity());
        Q_EMIT samplesPruned(serverId, liveIdentities);
    }
    const qsizetype count = listed.size();
    const qsizetype previous = m_previousSessionCountsByServerId.value(serverId, count);
    if (previous >= rebootDropThreshold && previous - count >= rebootDropThreshold)
        Q_EMIT serverRebooted(serverId, previous - count);
    m_previousSessionCountsByServerId.insert(serverId, count);
}

// Every fact the publication keeps for a session whose state is forgotten.
void StatusSampling::forgetSessionState(const SessionStateKey& key) {
    writeEntry(m_sessionStates, SampleFacet::state, key, std::optional<AwaitingState>());
    m_sessionsEverSawAgent.remove(key);
    m_agentsEndedOnRequest.remove(key);
    m_sessionsConsecutiveAgentDead.remove(key);
    m_unclassifiedSampleCounts.remove(key);
    m_sessionsMissingFromSampleCounts.remove(key);
    m_activityNotifierMemory.remove(key);
    writeMembership(m_rateLimitedSessionKeys, SampleFacet::rateLimit, key, false);
    Q_EMIT autoResumeStartsAfresh(key);
    Q_EMIT sessionDropped(key);
}

// ---- Writes ----

void StatusSampling::setSessionState(const SessionStateKey& key,
                                     std::optional<AwaitingState> state) {
    if (state && isShellOfAgentEndedOnRequest(key, *state))
        state.reset();
    writeEntry(m_sessionStates, SampleFacet::state, key, state);
}

void StatusSampling::publishAgentChildCounts(
    const QUuid& serverId, const QList<std::pair<SessionStateKey, qint64>>& counts) {
    publishServerSlice(m_sessionAgentChildCounts, SampleFacet::subagents, serverId, counts);
}

void StatusSampling::publishWorkingDirs(const QUuid& serverId,
                                        const QList<std::pair<SessionStateKey, QString>>& dirs) {
    publishServerSlice(m_sessionWorkingDirs, SampleFacet::workingDir, serverId, dirs);
}

void StatusSampling::setHidingToolActivity(const SessionStateKey& key, bool hiding) {
    writeMembership(m_sessionsHidingToolActivity, SampleFacet::toolActivity, key, hiding);
}

// A write of a sweep changes the value where it stands: copying the whole value and diffing it
// for each row grew with the square of the sessions.
template <typename Value>
void StatusSampling::writeEntry(Published<QHash<SessionStateKey, Value>>& map, SampleFacet facet,
                                const SessionStateKey& key, const std::optional<Value>& value) {
    if (!entryDiffers(map.get(), key, value))
        return;
    m_sampleChanges.note(key, facet);
    const auto put = [&](auto& hash) { putEntry(hash, key, value); };
    if (!m_publishing)
        return map.modify(put);
    map.changeQuietly(put);
    m_changedBySweep.insert(&map);
}

void StatusSampling::writeMembership(Published<QSet<SessionStateKey>>& set, SampleFacet facet,
                                     const SessionStateKey& key, bool member) {
    if (!membershipDiffers(set.get(), key, member))
        return;
    m_sampleChanges.note(key, facet);
    const auto put = [&](auto& members) { putMembership(members, key, member); };
    if (!m_publishing)
        return set.modify(put);
    set.changeQuietly(put);
    m_changedBySweep.insert(&set);
}

// One write of the map with the server's entries replaced, later ones winning.
template <typename Value>
void StatusSampling::publishServerSlice(Published<QHash<SessionStateKey, Value>>& map,
                                        SampleFacet facet, const QUuid& serverId,
                                        const QList<std::pair<SessionStateKey, Value>>& slice) {
    QHash<SessionStateKey, Value> next = map.get();
    next.removeIf([&](const auto& entry) { return entry.key().serverId == serverId; });
    for (const auto& [key, value] : slice)
        next.insert(key, value);
    const QSet<SessionStateKey> changed = changedKeys(map.get(), next);
    if (changed.isEmpty())
        return;
    for (const SessionStateKey& key : changed)
        m_sampleChanges.note(key, facet);
    map.set(std::move(next));
}

void StatusSampling::announceSweepChanges() {
    const auto announce = [this](auto& value) {
        if (m_changedBySweep.remove(&value))
            value.announceChanges();
    };
    announce(m_sessionStates);
    announce(m_rateLimitedSessionKeys);
    announce(m_sessionsWithRunningSubagents);
    announce(m_sessionRunningSubagentCounts);
    announce(m_sessionAgentChildCounts);
    announce(m_sessionWorkingDirs);
    announce(m_sessionAgentKinds);
    announce(m_sessionsHidingToolActivity);
}

} // namespace pelicarte
