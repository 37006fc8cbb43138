/*
 * Brings a sampling's published values to the ones a test gives, by comparing the two and writing
 * the difference or the whole through the sampling's own methods. States and hidden tool activity
 * are written key by key, while child counts and working directories go as one list for each
 * server. Rate limits, subagent counts and agent kinds go through a sweep: it rebuilds a row and a
 * classification for every known session of a server from what is published, lets the caller alter
 * the changed ones, and publishes them together.
 */
#include "support/model/SampledValues.h"

#include "PelicarteKit/sampling/StatusSampling.h"

#include "PelicarteCore/status/ActivityLines.h"

#include <optional>
#include <utility>

namespace pelicarte::testing {

namespace {

// Each key of before or after, with its value after, none when it goes. Before is a copy: the
// writes change the value it was taken from.
template <typename Value, typename Write>
void replaceEntries(QHash<SessionStateKey, Value> before,
                    const QHash<SessionStateKey, Value>& after, Write write) {
    // Keys that go are written first, then every key of after, even one whose value stays. From
    // {a: 1, b: 2} to {b: 3, c: 4}, a is written with none, then b with 3 and c with 4 in no fixed
    // order.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key()))
            write(it.key(), std::optional<Value>());
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        write(it.key(), std::optional<Value>(it.value()));
}

// Writes false for the keys that leave the set and true for every key of after, those already in
// it included. Before is a copy here too, as the writes change the published set.
template <typename Write>
void replaceMembers(QSet<SessionStateKey> before, const QSet<SessionStateKey>& after, Write write) {
    for (const SessionStateKey& key : before - after)
        write(key, false);
    for (const SessionStateKey& key : after)
        write(key, true);
}

// The entries of after on each server of before or after, for writes that replace a server's
// entries at once.
template <typename Value, typename Publish>
void replaceServerSlices(const QHash<SessionStateKey, Value>& before,
                         const QHash<SessionStateKey, Value>& after, Publish publish) {
    QHash<QUuid, QList<std::pair<SessionStateKey, Value>>> slices;
    // The bare lookup inserts an empty list for the server. One with entries in before and none in
    // after is thus still published, with an empty slice that replaces its old entries.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        slices[it.key().serverId];
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        slices[it.key().serverId].append({it.key(), it.value()});
    for (auto it = slices.cbegin(); it != slices.cend(); ++it)
        publish(it.key(), it.value());
}

template <typename Map> void addKeysOf(const Map& map, QSet<SessionStateKey>& keys) {
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        keys.insert(it.key());
}

// Every session the sampling holds a value or a screen of.
QSet<SessionStateKey> knownKeys(const StatusSamplingReading& sampling) {
    // Joined from several values because a session may appear in only one of them, such as one
    // with a screen but no state.
    QSet<SessionStateKey> keys = sampling.rateLimitedSessionKeys().get() +
                                 sampling.sessionsWithRunningSubagents().get() +
                                 sampling.sessionsHidingToolActivity().get();
    addKeysOf(sampling.sessionStates().get(), keys);
    addKeysOf(sampling.sessionRunningSubagentCounts().get(), keys);
    addKeysOf(sampling.sessionAgentChildCounts().get(), keys);
    addKeysOf(sampling.sessionWorkingDirs().get(), keys);
    addKeysOf(sampling.sessionAgentKinds().get(), keys);
    addKeysOf(sampling.recentScrollbackTails(), keys);
    return keys;
}

// The session's last row, or one that shows its last screen.
PaneTail rowOf(const StatusSamplingReading& sampling, const SessionStateKey& key) {
    if (const std::optional<PaneTail> cached = sampling.cachedPaneTailSample(key))
        return *cached;
    // With no cached row, only the names and the screen text are filled in; a session without a
    // screen gets an empty tail.
    PaneTail row;
    row.sessionName = key.sessionName;
    row.socketName = key.socketName;
    row.tail = sampling.scrollbackText(key).value_or(QString());
    return row;
}

// What a row classifies as for the session to keep what is published of it.
StatusSampling::PaneSampleClassification
classifiedAsPublished(const StatusSamplingReading& sampling, const SessionStateKey& key,
                      const PaneTail& row) {
    // Starts from the published values, with unknown, zero or false where nothing is published, so
    // that a sweep changes only what its caller then alters.
    StatusSampling::PaneSampleClassification classification;
    classification.key = key;
    classification.cleanedTail = sampling.scrollbackText(key).value_or(row.tail);
    classification.state = sampling.publishedState(key);
    classification.agentKind = sampling.sessionAgentKinds().get().value(key, AgentKind::unknown);
    classification.subagentCount = sampling.sessionRunningSubagentCounts().get().value(key, 0);
    classification.awaitingPromptIsRateLimit =
        sampling.rateLimitedSessionKeys().get().contains(key);
    classification.outputSignature = SessionStatus::stableOutputSignature(row.tail);
    return classification;
}

using Classification = StatusSampling::PaneSampleClassification;

} // namespace

const StatusSamplingReading& SampledValues::reading() const {
    return m_sampling;
}

// Publishes one sweep for each server that has a changed key; with no changed keys it publishes
// nothing. Change receives the classification of each changed session by reference, after it has
// been filled with the published values.
template <typename Change>
void SampledValues::sweep(const QSet<SessionStateKey>& changedKeys, Change&& change) {
    QSet<QUuid> servers;
    for (const SessionStateKey& key : changedKeys)
        servers.insert(key.serverId);
    // Adding the changed keys gives a row to a session the sampling has not met yet. The set is
    // taken before the first publish, so every server is swept from the same list.
    const QSet<SessionStateKey> known = knownKeys(m_sampling) + changedKeys;
    for (const QUuid& serverId : servers) {
        QList<PaneTail> rows;
        QList<Classification> classifications;
        for (const SessionStateKey& key : known) {
            if (key.serverId != serverId)
                continue;
            // Rows and classifications are appended in pairs, so the same index in both lists
            // means the same session.
            rows.append(rowOf(m_sampling, key));
            classifications.append(classifiedAsPublished(m_sampling, key, rows.last()));
            if (changedKeys.contains(key))
                change(classifications.last());
        }
        m_sampling.publishPaneSamples(rows, classifications, serverId, std::nullopt);
    }
}

SampledValues& SampledValues::states(const QHash<SessionStateKey, AwaitingState>& states) {
    replaceEntries(
        m_sampling.sessionStates().get(), states,
        [this](const auto& key, const auto& state) { m_sampling.setSessionState(key, state); });
    return *this;
}

SampledValues& SampledValues::agentChildCounts(const QHash<SessionStateKey, qint64>& counts) {
    replaceServerSlices(m_sampling.sessionAgentChildCounts().get(), counts,
                        [this](const QUuid& serverId, const auto& slice) {
                            m_sampling.publishAgentChildCounts(serverId, slice);
                        });
    return *this;
}

SampledValues& SampledValues::workingDirs(const QHash<SessionStateKey, QString>& dirs) {
    replaceServerSlices(m_sampling.sessionWorkingDirs().get(), dirs,
                        [this](const QUuid& serverId, const auto& slice) {
                            m_sampling.publishWorkingDirs(serverId, slice);
                        });
    return *this;
}

SampledValues& SampledValues::hidingToolActivity(const QSet<SessionStateKey>& keys) {
    replaceMembers(m_sampling.sessionsHidingToolActivity().get(), keys,
                   [this](const SessionStateKey& key, bool hiding) {
                       m_sampling.setHidingToolActivity(key, hiding);
                   });
    return *this;
}

SampledValues& SampledValues::rateLimited(const QSet<SessionStateKey>& keys) {
    const QSet<SessionStateKey>& before = m_sampling.rateLimitedSessionKeys().get();
    // The keys in exactly one of the two sets are the changed ones: from {a, b} to {b, c} these
    // are a, which loses the mark, and c, which gains it. The union is a set of its own, computed
    // before the sweep publishes.
    sweep((before - keys) + (keys - before), [&](Classification& classification) {
        classification.awaitingPromptIsRateLimit = keys.contains(classification.key);
        if (!classification.state)
            classification.state = AwaitingState::agentAwaitingDecision;
    });
    return *this;
}

SampledValues& SampledValues::runningSubagents(const QHash<SessionStateKey, qint64>& counts) {
    const QHash<SessionStateKey, qint64>& before = m_sampling.sessionRunningSubagentCounts().get();
    QSet<SessionStateKey> changed;
    // This pass finds counts that differ or are gone, the next one those that are new. From {a: 2,
    // b: 1} to {b: 1, c: 3}, a and c are swept, with 0 and 3, and b is left alone. A zero given
    // for a session with no count is no change.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (counts.value(it.key(), 0) != it.value())
            changed.insert(it.key());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (before.value(it.key(), 0) != it.value())
            changed.insert(it.key());
    sweep(changed, [&](Classification& classification) {
        classification.subagentCount = counts.value(classification.key, 0);
    });
    return *this;
}

SampledValues& SampledValues::agentKinds(const QHash<SessionStateKey, AgentKind>& kinds) {
    QSet<SessionStateKey> changed;
    // Only the given kinds are compared, so a session left out of kinds is not altered and its row
    // repeats the published kind.
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        if (m_sampling.sessionAgentKinds().get().value(it.key(), AgentKind::unknown) != it.value())
            changed.insert(it.key());
    sweep(changed, [&](Classification& classification) {
        // Every changed key was taken from kinds, so this lookup finds an entry.
        classification.agentKind = kinds.value(classification.key);
    });
    return *this;
}

} // namespace pelicarte::testing
