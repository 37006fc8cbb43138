// Publishing one sweep's pane samples: the per-session facts, the follow-ups of each new state,
// then the pruning of sessions that vanished and the reboot notice.
#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/events/PublishedChanges.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionWindows.h"
#include "PelicarteKit/model/StatusSampling.h"

#include "PelicarteCore/status/SessionStatus.h"

#include <cstdio>

namespace pelicarte {

namespace {

// The first two ambiguous samples in a row keep the last state; the third clears it.
constexpr int ambiguousSamplesBeforeClearing = 3;
// One sweep without a session may be a gap in the sampling, so data is dropped only at the second
// in a row.
constexpr int missingSweepsBeforePruning = 2;
// The loss of a single session between two sweeps is taken as ordinary; two or more at once raise
// the notice.
constexpr qsizetype rebootDropThreshold = 2;

// Matches by name and socket on any server. Such a session gets no ordinary activity notices and
// no automatic resume on a rate limit.
bool isStandingDoSomethingForMe(const SessionStateKey& key) {
    return key.sessionName == QLatin1String(AppModel::doSomethingForMeSessionName) &&
           key.socketName == QLatin1String(AppModel::doSomethingForMeSocketName);
}

QString stateText(std::optional<AwaitingState> state) {
    return state ? SessionStatus::rawValue(*state) : QStringLiteral("nil");
}

void debugLine(const QString& sessionName, const QString& text) {
    if (!AppModel::debugStatusSamplerEnabled())
        return;
    const QByteArray line =
        (QStringLiteral("[pelicarte][status] ") + sessionName + QStringLiteral(": ") + text + '\n')
            .toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    // Flushed at once, so the line appears promptly even when stdout is buffered into a pipe or
    // file.
    std::fflush(stdout);
}

template <typename Map>
void addKeysOf(const Map& map, const QUuid& serverId, QSet<SessionStateKey>& keys) {
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.key().serverId == serverId)
            keys.insert(it.key());
}

void addMembersOf(const QSet<SessionStateKey>& set, const QUuid& serverId,
                  QSet<SessionStateKey>& keys) {
    for (const SessionStateKey& key : set)
        if (key.serverId == serverId)
            keys.insert(key);
}

// The keys are gathered into a list first, so callers can remove entries from the same map while
// they go through the result.
template <typename Map> QList<SessionStateKey> keysWhere(const Map& map, const auto& prune) {
    QList<SessionStateKey> keys;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (prune(it.key()))
            keys.append(it.key());
    return keys;
}

} // namespace

// Rows and classifications belong together by index. With five rows and three classifications,
// three pairs are published, and the last two rows count as not sampled when pruning. The clock is
// read once for all pairs. Pruning comes last, when the keys of this sweep are already in the
// maps.
void AppModel::publishPaneSamples(const QList<PaneTail>& rows,
                                  const QList<PaneSampleClassification>& classifications,
                                  const QUuid& serverId, std::optional<quint64> authorityEpoch) {
    const QDateTime now = m_dependencies.clock();
    const qsizetype pairs = std::min(rows.size(), classifications.size());
    for (qsizetype i = 0; i < pairs; ++i)
        publishPaneSample(rows[i], classifications[i], serverId, authorityEpoch, now);
    prunePaneSamples(rows.first(pairs), serverId);
}

// Stores the plain facts first, then the state, then runs the follow-ups, which read the published
// state back.
void AppModel::publishPaneSample(const PaneTail& row,
                                 const PaneSampleClassification& classification,
                                 const QUuid& serverId, std::optional<quint64> authorityEpoch,
                                 const QDateTime& now) {
    const SessionStateKey& key = classification.key;
    const auto tail = m_recentScrollbackTails.constFind(key);
    if (tail == m_recentScrollbackTails.cend() || *tail != classification.cleanedTail)
        m_recentScrollbackTails.insert(key, classification.cleanedTail);
    // Replaced on each sample together with its time, unlike the cleaned tail above, which is
    // written only when it differs.
    m_recentPaneTailSamples.insert(key, {row, now});
    // Without an authority epoch the sample is still published, but the event is not sent.
    if (authorityEpoch)
        Q_EMIT AppEventBus::shared().terminalPaneSampleAccepted(
            {serverId, row.sessionName, row.socketName, terminalReplyMode(row.isAlternateScreen),
             *authorityEpoch});
    const bool everSaw = m_sessionsEverSawAgent.contains(key);
    // An unknown kind leaves the last known one in place, so a sample that shows no clear agent
    // does not erase it.
    if (classification.agentKind != AgentKind::unknown)
        setEntry(statusSampling().sessionAgentKinds, key, std::optional(classification.agentKind));
    const std::optional<AwaitingState> state = classification.state;
    // An unset state takes the else branch, so an ambiguous sample clears the decision summary at
    // once, although publishSampledState may keep the last state for two more samples.
    if (state == AwaitingState::agentAwaitingDecision || state == AwaitingState::agentReady ||
        state == AwaitingState::agentReadyUserTyping)
        ensureWaitingDecisionSummary(serverId, row.sessionName, row.socketName, *state);
    else
        clearWaitingDecisionSummary(serverId, row.sessionName, row.socketName);
    // Only ever added to here; the mark goes when forgetSessionState runs for the key.
    if (!everSaw && classification.scrollbackHasAgentTraces)
        m_sessionsEverSawAgent.insert(key);
    // A count of zero is held as no entry, which keeps the map down to sessions with a running
    // count.
    if (classification.consecutiveAgentDead == 0)
        m_sessionsConsecutiveAgentDead.remove(key);
    else
        m_sessionsConsecutiveAgentDead.insert(key, classification.consecutiveAgentDead);
    const qint64 subagents = classification.subagentCount;
    // The set and the count map move together: with no subagents the key leaves both, and a count
    // of 0 is never published.
    setMembership(statusSampling().sessionsWithRunningSubagents, key, subagents > 0);
    setEntry(statusSampling().sessionRunningSubagentCounts, key,
             subagents > 0 ? std::optional(subagents) : std::nullopt);
    // The order matters: the follow-ups read sessionStates, so run first they would act on the
    // state of the previous sweep.
    publishSampledState(classification);
    followSampledState(row, classification, serverId);
}

// Smooths over ambiguous samples, publishes the state and acts on the moments when a rate limit
// begins or ends.
void AppModel::publishSampledState(const PaneSampleClassification& classification) {
    const SessionStateKey& key = classification.key;
    const auto published = statusSampling().sessionStates.get().constFind(key);
    // Copied out of the map because setEntry changes that map further down.
    const std::optional<AwaitingState> previous =
        published == statusSampling().sessionStates.get().cend() ? std::nullopt
                                                                 : std::optional(*published);
    // With agentReady published and three unset samples in a row, counts 1 and 2 keep agentReady
    // and count 3 clears it. A classified sample in between starts the count over. With nothing
    // published there is nothing to clear, and no count is kept.
    if (!classification.state) {
        if (!previous)
            return;
        const int count = m_unclassifiedSampleCounts.value(key, 0) + 1;
        if (count < ambiguousSamplesBeforeClearing) {
            debugLine(key.sessionName, QStringLiteral("ambiguous sample %1/%2, keeping last state ")
                                               .arg(count)
                                               .arg(ambiguousSamplesBeforeClearing) +
                                           stateText(previous));
            m_unclassifiedSampleCounts.insert(key, count);
            return;
        }
        debugLine(key.sessionName,
                  QStringLiteral("clearing after %1 ambiguous samples").arg(count));
        // Clearing also drops the rate limit mark but leaves the automatic resume records, so a
        // stretch of unreadable samples does not hand out new attempts.
        setEntry(statusSampling().sessionStates, key, std::optional<AwaitingState>());
        m_unclassifiedSampleCounts.remove(key);
        setMembership(statusSampling().rateLimitedSessionKeys, key, false);
        return;
    }
    const AwaitingState state = *classification.state;
    if (previous != state)
        debugLine(key.sessionName, stateText(previous) + QStringLiteral(" -> ") + stateText(state));
    // The agent is back after a bare shell, so the resume records start over and a later exit is
    // judged afresh.
    if (previous == AwaitingState::shellAfterAgent && state != AwaitingState::shellAfterAgent) {
        m_sessionsAutoResumedInPlace.remove(key);
        m_autoResumeAttemptCounts.remove(key);
    }
    setEntry(statusSampling().sessionStates, key, std::optional(state));
    m_unclassifiedSampleCounts.remove(key);
    const bool rateLimited = classification.awaitingPromptIsRateLimit;
    const bool wasRateLimited = statusSampling().rateLimitedSessionKeys.get().contains(key);
    // Acts on the change, not on the condition: a limit that stays on screen for ten sweeps asks
    // for one resume. The mark is set before the call, so code reached from there already sees the
    // session as limited. When the limit goes, the attempts are reset for the next one.
    if (rateLimited && !wasRateLimited) {
        setMembership(statusSampling().rateLimitedSessionKeys, key, true);
        if (!isStandingDoSomethingForMe(key))
            considerAutoResumeInPlace(key, AutoResumeTrigger::rateLimited);
    } else if (!rateLimited && wasRateLimited) {
        setMembership(statusSampling().rateLimitedSessionKeys, key, false);
        m_sessionsAutoResumedInPlace.remove(key);
        m_autoResumeAttemptCounts.remove(key);
    }
}

// Notifications, the task watch, steering and the live title, after the state is published.
void AppModel::followSampledState(const PaneTail& row,
                                  const PaneSampleClassification& classification,
                                  const QUuid& serverId) {
    const SessionStateKey& key = classification.key;
    // Reads the published state, not the sample's own, so during an ambiguous sample the notifiers
    // still see the state that was kept instead of a false change.
    const auto published = statusSampling().sessionStates.get().constFind(key);
    const std::optional<AwaitingState> current =
        published == statusSampling().sessionStates.get().cend() ? std::nullopt
                                                                 : std::optional(*published);
    // The watched session goes to its own watcher alone. The standing session, while it is not
    // watched, goes to neither branch. For the others, the lookup creates an empty memory on the
    // first sample.
    if (doSomethingForMeWatchKey == key) {
        if (const auto event =
                DoSomethingForMeWatcher().step(doSomethingForMeWatcherMemory, current))
            emitDoSomethingForMeUpdate(*event, key, row.tail);
    } else if (!isStandingDoSomethingForMe(key)) {
        SessionActivityNotifier::Memory& memory = m_activityNotifierMemory[key];
        for (const SessionActivityNotifier::Event event : m_activityNotifier.step(
                 memory, current, classification.outputSignature, m_dependencies.clock()))
            emitSessionActivityNotification(event, key, row.tail);
    }
    // Steering gets the sample's own state, which is unset for an ambiguous sample, unlike the
    // notifiers above.
    considerSteering(key, classification.state, classification.cleanedTail);
    if (row.paneTitle) {
        const QString title = cleanAssistantTitle(*row.paneTitle);
        // A title that only repeats the session name says nothing new and is not recorded.
        if (!title.isEmpty() && title != row.sessionName)
            recordLiveSessionTitle(serverId, row.sessionName, row.socketName, title);
    }
}

// Decides which of one server's sessions are gone and drops what is kept about them. A sweep with
// rows goes by the sampled panes and wants a second miss; one without rows falls back on the
// session list.
void AppModel::prunePaneSamples(const QList<PaneTail>& rows, const QUuid& serverId) {
    QSet<SessionStateKey> listed;
    for (const TmuxSession& session : sessionDirectory().sessionsByServerId.get().value(serverId))
        listed.insert({serverId, session.name, session.socketName});
    QSet<SessionStateKey> sampled;
    for (const PaneTail& row : rows)
        sampled.insert({serverId, row.sessionName, row.socketName});
    const bool hadRows = !rows.isEmpty();
    // With no rows the listed sessions count as alive, and a key missing from the list is pruned
    // at once, without any counting.
    const QSet<SessionStateKey>& alive = hadRows ? sampled : listed;

    QSet<SessionStateKey> confirmedMissing;
    if (hadRows) {
        // Collected from all these maps, because a session may have left data in just one of them.
        // Being a set, it raises a key's miss count once per sweep, however many maps hold the
        // key.
        QSet<SessionStateKey> candidates;
        addKeysOf(statusSampling().sessionStates.get(), serverId, candidates);
        addKeysOf(m_activityNotifierMemory, serverId, candidates);
        addKeysOf(m_recentScrollbackTails, serverId, candidates);
        addKeysOf(statusSampling().sessionAgentChildCounts.get(), serverId, candidates);
        addKeysOf(statusSampling().sessionWorkingDirs.get(), serverId, candidates);
        addKeysOf(statusSampling().sessionAgentKinds.get(), serverId, candidates);
        addMembersOf(statusSampling().sessionsHidingToolActivity.get(), serverId, candidates);
        addKeysOf(m_recentPaneTailSamples, serverId, candidates);
        if (doSomethingForMeWatchKey && doSomethingForMeWatchKey->serverId == serverId)
            candidates.insert(*doSomethingForMeWatchKey);
        for (const SessionStateKey& key : candidates) {
            if (sampled.contains(key)) {
                m_sessionsMissingFromSampleCounts.remove(key);
                continue;
            }
            // The first missed sweep makes the count 1 and keeps the data; the second makes it 2,
            // confirms the loss and removes the counter. Turning up in between resets it. A sweep
            // without rows leaves the counts as they are.
            if (++m_sessionsMissingFromSampleCounts[key] >= missingSweepsBeforePruning) {
                confirmedMissing.insert(key);
                m_sessionsMissingFromSampleCounts.remove(key);
            }
        }
    }
    // Shared by all the loops below, so they agree on which keys go. Keys of other servers never
    // match, since this sweep says nothing about them.
    const auto shouldPrune = [&](const SessionStateKey& key) {
        return key.serverId == serverId && !alive.contains(key) &&
               (!hadRows || confirmedMissing.contains(key));
    };

    // Sessions with a published state are forgotten in full. The loops after this one catch keys
    // that have data but no state.
    for (const SessionStateKey& key : keysWhere(statusSampling().sessionStates.get(), shouldPrune))
        forgetSessionState(key);
    for (const SessionStateKey& key : keysWhere(m_activityNotifierMemory, shouldPrune))
        m_activityNotifierMemory.remove(key);
    for (const SessionStateKey& key : keysWhere(m_recentScrollbackTails, shouldPrune))
        m_recentScrollbackTails.remove(key);
    // Gathered from two places before anything is removed, so a key found in either loses both
    // entries and its decision state.
    QSet<SessionStateKey> viewKeys;
    for (const SessionStateKey& key : statusSampling().sessionsHidingToolActivity.get())
        if (shouldPrune(key))
            viewKeys.insert(key);
    for (const SessionStateKey& key : keysWhere(m_recentPaneTailSamples, shouldPrune))
        viewKeys.insert(key);
    for (const SessionStateKey& key : viewKeys) {
        setMembership(statusSampling().sessionsHidingToolActivity, key, false);
        m_recentPaneTailSamples.remove(key);
        evictWaitingDecisionState(key);
    }
    // The watch ends with its session: the memory is reset, so that the next watch does not start
    // from old state, and the notice already shown is taken back.
    if (doSomethingForMeWatchKey && shouldPrune(*doSomethingForMeWatchKey)) {
        doSomethingForMeWatchKey.reset();
        doSomethingForMeWatcherMemory = {};
        removeDeliveredNotification(QLatin1String(doSomethingForMeNotificationId));
    }
    // Setting an empty optional removes the entry, here and in the two loops that follow.
    for (const SessionStateKey& key :
         keysWhere(statusSampling().sessionAgentChildCounts.get(), shouldPrune))
        setEntry(statusSampling().sessionAgentChildCounts, key, std::optional<qint64>());
    for (const SessionStateKey& key :
         keysWhere(statusSampling().sessionWorkingDirs.get(), shouldPrune))
        setEntry(statusSampling().sessionWorkingDirs, key, std::optional<QString>());
    for (const SessionStateKey& key :
         keysWhere(statusSampling().sessionAgentKinds.get(), shouldPrune))
        setEntry(statusSampling().sessionAgentKinds, key, std::optional<AgentKind>());

    // Done only for a sweep with rows. A session counts as live if it is either listed or sampled,
    // and the windows open for this server are passed separately, so that view modes can be judged
    // against both.
    if (hadRows) {
        QSet<QString> liveIdentities;
        for (const SessionStateKey& key : listed + sampled)
            liveIdentities.insert(key.identity());
        QSet<QString> restorableIdentities;
        for (const OpenSessionWindow& window : sessionWindows().openSessionWindows.get())
            if (window.serverId == serverId)
                restorableIdentities.insert(window.identity());
        pruneSessionViewModes(serverId, liveIdentities, restorableIdentities);
    }
    const qsizetype count = listed.size();
    // A server seen for the first time is compared with its own count, so the drop is 0 and no
    // notice is raised.
    const qsizetype previous = m_previousSessionCountsByServerId.value(serverId, count);
    // From 5 sessions to 3 the drop is 2 and a notice goes out; from 5 to 4 and then to 3 in two
    // sweeps none does, since the count stored below is always that of the last sweep. The list is
    // counted here, not the sampled panes.
    if (previous >= rebootDropThreshold && previous - count >= rebootDropThreshold)
        emitServerRebootNotification(serverId, previous - count);
    m_previousSessionCountsByServerId.insert(serverId, count);
}

// Every fact the publication keeps for a session whose state is forgotten.
void AppModel::forgetSessionState(const SessionStateKey& key) {
    // The scrollback tail, agent kind, child count and working directory are not dropped here;
    // prunePaneSamples removes those in loops of their own.
    setEntry(statusSampling().sessionStates, key, std::optional<AwaitingState>());
    m_sessionsEverSawAgent.remove(key);
    m_sessionsConsecutiveAgentDead.remove(key);
    m_unclassifiedSampleCounts.remove(key);
    m_sessionsMissingFromSampleCounts.remove(key);
    m_activityNotifierMemory.remove(key);
    setMembership(statusSampling().rateLimitedSessionKeys, key, false);
    // Without this, a new session under the same name, socket and server would inherit the resume
    // attempts of the old one.
    m_sessionsAutoResumedInPlace.remove(key);
    m_autoResumeAttemptCounts.remove(key);
    // One prune can evict the same key twice, here and again among the view keys.
    evictWaitingDecisionState(key);
}

} // namespace pelicarte
