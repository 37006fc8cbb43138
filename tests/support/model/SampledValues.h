#pragma once

#include "PelicarteKit/sampling/StatusSamplingReading.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <utility>

namespace pelicarte {
class StatusSampling;
}

namespace pelicarte::testing {

// Publishes the sampling's values through the writes its features make: each value given
// replaces what is published (a state read outside a sweep, a server's extras, the tool activity
// a pane hides). The rate limits, running subagents and agent kinds only a sweep's classified
// rows carry: those come as one sweep of each server concerned, with a row for every session the
// sampling knows there, so no session counts as missing. Readers that follow the sampling's
// changes hear of them once, on the next turn of the event loop.
//   SampledValues(sampling).states({{key, AwaitingState::agentBusy}}).workingDirs({});
class SampledValues {
public:
    explicit SampledValues(StatusSampling& sampling) : m_sampling(sampling) {}

    SampledValues& states(const QHash<SessionStateKey, AwaitingState>& states);
    SampledValues& agentChildCounts(const QHash<SessionStateKey, qint64>& counts);
    SampledValues& workingDirs(const QHash<SessionStateKey, QString>& dirs);
    SampledValues& hidingToolActivity(const QSet<SessionStateKey>& keys);
    // A session comes rate-limited in a sample that shows a state: its own, or awaiting a
    // decision when it has none.
    SampledValues& rateLimited(const QSet<SessionStateKey>& keys);
    // Counts above zero; a session absent runs none.
    SampledValues& runningSubagents(const QHash<SessionStateKey, qint64>& counts);
    // The kinds the rows show; a sweep forgets no kind of a session it still samples.
    SampledValues& agentKinds(const QHash<SessionStateKey, AgentKind>& kinds);
    // The same for a change of the value published now.
    template <typename Change> SampledValues& changeStates(Change&& change) {
        QHash<SessionStateKey, AwaitingState> changed = reading().sessionStates().get();
        std::forward<Change>(change)(changed);
        return states(changed);
    }
    template <typename Change> SampledValues& changeHidingToolActivity(Change&& change) {
        QSet<SessionStateKey> changed = reading().sessionsHidingToolActivity().get();
        std::forward<Change>(change)(changed);
        return hidingToolActivity(changed);
    }

private:
    const StatusSamplingReading& reading() const;
    template <typename Change>
    void sweep(const QSet<SessionStateKey>& changedKeys, Change&& change);

    StatusSampling& m_sampling;
};

} // namespace pelicarte::testing
