#pragma once

#include "PelicarteKit/sampling/StatusSampling.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <utility>

namespace pelicarte::testing {

// Publishes the sampling's values as one sweep of samples would, through its own writes: each value
// given replaces what is published, every changed key is noted, and each value changed announces
// once, when this goes (at the end of the statement for a temporary).
//   SampledValues(sampling).states({{key, AwaitingState::agentBusy}}).workingDirs({});
class SampledValues {
public:
    explicit SampledValues(StatusSampling& sampling);
    ~SampledValues();
    SampledValues(const SampledValues&) = delete;
    SampledValues& operator=(const SampledValues&) = delete;

    SampledValues& states(const QHash<SessionStateKey, AwaitingState>& states);
    SampledValues& rateLimited(const QSet<SessionStateKey>& keys);
    SampledValues& withRunningSubagents(const QSet<SessionStateKey>& keys);
    SampledValues& runningSubagentCounts(const QHash<SessionStateKey, qint64>& counts);
    SampledValues& agentChildCounts(const QHash<SessionStateKey, qint64>& counts);
    SampledValues& workingDirs(const QHash<SessionStateKey, QString>& dirs);
    SampledValues& agentKinds(const QHash<SessionStateKey, AgentKind>& kinds);
    SampledValues& hidingToolActivity(const QSet<SessionStateKey>& keys);
    // The same for a change of the value published now.
    template <typename Change> SampledValues& changeStates(Change&& change) {
        QHash<SessionStateKey, AwaitingState> changed = m_sampling.sessionStates().get();
        std::forward<Change>(change)(changed);
        return states(changed);
    }
    template <typename Change> SampledValues& changeHidingToolActivity(Change&& change) {
        QSet<SessionStateKey> changed = m_sampling.sessionsHidingToolActivity().get();
        std::forward<Change>(change)(changed);
        return hidingToolActivity(changed);
    }

private:
    StatusSampling& m_sampling;
    bool m_outer;
};

} // namespace pelicarte::testing
