#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteCore/model/TmuxSession.h"

#include "PelicarteCore/status/AwaitingState.h"
#include "PelicarteCore/tmux/PaneTail.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

namespace pelicarte {

// What other features ask of the status sampler: the sweep's rows and facts to publish, and
// what they learnt of a session outside a sweep.
class StatusSamplingAsking {
public:
    // ---- The sweep (discovery) ----

    // Draws the next reply-authority epoch for a sweep; the first drawn is 1.
    virtual quint64 issuePaneTailAuthorityEpoch() = 0;
    // The text work runs on a pool thread over copies taken now; the result is published even
    // when a later sweep of the server started meanwhile (panes discard stale authority by its
    // epoch).
    virtual QCoro::Task<void> applyPaneTailsDetached(QList<PaneTail> tails, QUuid serverId,
                                                     std::optional<quint64> authorityEpoch) = 0;
    // The rows of one chunk of a sweep that were never sampled before, classified and published
    // as soon as the chunk comes, before the rest of the sweep: nothing is pruned. The sweep's
    // own publication then passes over the rows its chunks published.
    virtual QCoro::Task<void> applyPaneChunkDetached(QList<PaneTail> chunk, QUuid serverId,
                                                     std::optional<quint64> authorityEpoch) = 0;
    // A first state for each listed session of the server that has none yet, from the listing
    // alone (ListedState), until its screen is read.
    virtual void publishListedStates(const QUuid& serverId, const QList<TmuxSession>& sessions) = 0;
    virtual void noteSweepSucceeded(const QUuid& serverId, const QDateTime& at) = 0;
    // What the server's panes report besides their samples: these replace the server's entries.
    virtual void publishAgentChildCounts(const QUuid& serverId,
                                         const QList<std::pair<SessionStateKey, qint64>>& counts) = 0;
    virtual void publishWorkingDirs(const QUuid& serverId,
                                    const QList<std::pair<SessionStateKey, QString>>& dirs) = 0;

    // ---- A session outside a sweep ----

    // A state read outside a sweep (a fresh look at the pane), or none for a session found gone.
    virtual void setSessionState(const SessionStateKey& key, std::optional<AwaitingState> state) = 0;
    // The reading view shows instead of the terminal, or leaves.
    virtual void setHidingToolActivity(const SessionStateKey& key, bool hiding) = 0;
    // An agent that exited on request (its session marked done) leaves a shell that is done, not
    // broken: the session publishes no state while it shows that shell, until an agent runs
    // there again. The agent may still show for a sample or two on its way out.
    virtual void noteAgentEndedOnRequest(const SessionStateKey& key) = 0;

protected:
    ~StatusSamplingAsking() = default;
};

} // namespace pelicarte
