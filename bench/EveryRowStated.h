#pragma once

// When every row of one server's roster first has a published state, as a user sees the list
// fill: the start-up benchmarks of the model and of the application share it.
#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteCore/status/AwaitingState.h"

#include "ProcessFigures.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <algorithm>
#include <optional>

namespace pelicarte::bench {

// Whether the sampler has read the screen of every row of the roster: the states the screens give,
// past the first guess from the listing.
inline bool everyScreenRead(const QList<TmuxSession>& rows,
                            const QHash<SessionStateKey, QString>& tails, const QUuid& serverId) {
    return !rows.isEmpty() && std::all_of(rows.cbegin(), rows.cend(), [&](const TmuxSession& row) {
        return tails.contains({serverId, row.name, row.socketName});
    });
}

class EveryRowStated {
public:
    using Rosters = Published<QHash<QUuid, QList<TmuxSession>>>;
    using States = Published<QHash<SessionStateKey, AwaitingState>>;

    // Watches from now on, until rows rows at least have their states. A subscriber is handed
    // the new value before it is stored, so each check takes it with the other's stored value.
    EveryRowStated(const Rosters& rosters, const States& states, const QUuid& serverId,
                   qsizetype rows)
        : m_serverId(serverId), m_rows(rows) {
        rosters.subscribe(&m_context, [this, &states](const QHash<QUuid, QList<TmuxSession>>& all) {
            check(all.value(m_serverId), states.get());
        });
        states.subscribe(&m_context,
                         [this, &rosters](const QHash<SessionStateKey, AwaitingState>& now) {
                             check(rosters.get().value(m_serverId), now);
                         });
    }

    // The monotonic time, in nanoseconds, at which the last row had its state.
    const std::optional<qint64>& doneAt() const { return m_doneAt; }

private:
    void check(const QList<TmuxSession>& rows,
               const QHash<SessionStateKey, AwaitingState>& states) {
        if (m_doneAt || rows.size() < m_rows || states.size() < rows.size())
            return;
        if (std::all_of(rows.cbegin(), rows.cend(), [&](const TmuxSession& row) {
                return states.contains({m_serverId, row.name, row.socketName});
            }))
            m_doneAt = monotonicNanoseconds();
    }

    QObject m_context;
    QUuid m_serverId;
    qsizetype m_rows;
    std::optional<qint64> m_doneAt;
};

} // namespace pelicarte::bench
