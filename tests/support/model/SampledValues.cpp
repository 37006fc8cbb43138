#include "support/model/SampledValues.h"

#include "PelicarteKit/sampling/StatusSampling.h"

#include <optional>
#include <utility>

namespace pelicarte::testing {

namespace {

using Facet = StatusSampling::SampleFacet;

// Each key of before or after, with its value after, none when it goes. Before is a copy: the
// writes change the value it was taken from.
template <typename Value, typename Write>
void replaceEntries(QHash<SessionStateKey, Value> before,
                    const QHash<SessionStateKey, Value>& after, Write write) {
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key()))
            write(it.key(), std::optional<Value>());
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        write(it.key(), std::optional<Value>(it.value()));
}

template <typename Write>
void replaceMembers(QSet<SessionStateKey> before, const QSet<SessionStateKey>& after, Write write) {
    for (const SessionStateKey& key : before - after)
        write(key, false);
    for (const SessionStateKey& key : after)
        write(key, true);
}

} // namespace

SampledValues::SampledValues(StatusSampling& sampling)
    : m_sampling(sampling), m_outer(!std::exchange(sampling.m_publishing, true)) {}

SampledValues::~SampledValues() {
    if (!m_outer)
        return;
    m_sampling.m_publishing = false;
    m_sampling.announceSweepChanges();
}

SampledValues& SampledValues::states(const QHash<SessionStateKey, AwaitingState>& states) {
    replaceEntries(m_sampling.m_sessionStates.get(), states,
                   [this](const auto& key, const auto& value) {
                       m_sampling.writeEntry(m_sampling.m_sessionStates, Facet::state, key, value);
                   });
    return *this;
}

SampledValues& SampledValues::rateLimited(const QSet<SessionStateKey>& keys) {
    replaceMembers(m_sampling.m_rateLimitedSessionKeys.get(), keys,
                   [this](const auto& key, bool member) {
                       m_sampling.writeMembership(m_sampling.m_rateLimitedSessionKeys,
                                                  Facet::rateLimit, key, member);
                   });
    return *this;
}

SampledValues& SampledValues::withRunningSubagents(const QSet<SessionStateKey>& keys) {
    replaceMembers(m_sampling.m_sessionsWithRunningSubagents.get(), keys,
                   [this](const auto& key, bool member) {
                       m_sampling.writeMembership(m_sampling.m_sessionsWithRunningSubagents,
                                                  Facet::subagents, key, member);
                   });
    return *this;
}

SampledValues& SampledValues::runningSubagentCounts(const QHash<SessionStateKey, qint64>& counts) {
    replaceEntries(m_sampling.m_sessionRunningSubagentCounts.get(), counts,
                   [this](const auto& key, const auto& value) {
                       m_sampling.writeEntry(m_sampling.m_sessionRunningSubagentCounts,
                                             Facet::subagents, key, value);
                   });
    return *this;
}

SampledValues& SampledValues::agentChildCounts(const QHash<SessionStateKey, qint64>& counts) {
    replaceEntries(m_sampling.m_sessionAgentChildCounts.get(), counts,
                   [this](const auto& key, const auto& value) {
                       m_sampling.writeEntry(m_sampling.m_sessionAgentChildCounts, Facet::subagents,
                                             key, value);
                   });
    return *this;
}

SampledValues& SampledValues::workingDirs(const QHash<SessionStateKey, QString>& dirs) {
    replaceEntries(
        m_sampling.m_sessionWorkingDirs.get(), dirs, [this](const auto& key, const auto& value) {
            m_sampling.writeEntry(m_sampling.m_sessionWorkingDirs, Facet::workingDir, key, value);
        });
    return *this;
}

SampledValues& SampledValues::agentKinds(const QHash<SessionStateKey, AgentKind>& kinds) {
    replaceEntries(
        m_sampling.m_sessionAgentKinds.get(), kinds, [this](const auto& key, const auto& value) {
            m_sampling.writeEntry(m_sampling.m_sessionAgentKinds, Facet::agentKind, key, value);
        });
    return *this;
}

SampledValues& SampledValues::hidingToolActivity(const QSet<SessionStateKey>& keys) {
    replaceMembers(m_sampling.m_sessionsHidingToolActivity.get(), keys,
                   [this](const auto& key, bool member) {
                       m_sampling.writeMembership(m_sampling.m_sessionsHidingToolActivity,
                                                  Facet::toolActivity, key, member);
                   });
    return *this;
}

} // namespace pelicarte::testing
