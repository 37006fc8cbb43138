#pragma once

#include "PelicarteKit/model/SessionStateKey.h"

#include "PelicarteCore/model/TmuxSession.h"

#include <QHash>
#include <QList>

namespace pelicarte {

// Every server's listed sessions by exact key, the first listed one winning: one pass instead of
// a scan of a server's list per lookup, for the model's computations over many sessions.
class ListedSessionIndex {
public:
    explicit ListedSessionIndex(const QHash<QUuid, QList<TmuxSession>>& sessionsByServerId);

    const TmuxSession* find(const SessionStateKey& key) const { return m_sessions.value(key); }

private:
    QHash<SessionStateKey, const TmuxSession*> m_sessions;
};

} // namespace pelicarte
