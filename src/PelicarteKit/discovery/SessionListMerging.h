#pragma once

#include "PelicarteCore/model/TmuxSession.h"

#include <QList>
#include <QUuid>

namespace pelicarte {

// What a feature that listed a server's sessions asks of discovery: the fresh listing merged
// with the roster the server showed, and that merge published as the server's roster.
class SessionListMerging {
public:
    // The listing, then the sessions of the current roster it missed that still have a state.
    virtual QList<TmuxSession> mergeSessionList(const QUuid& serverId,
                                                const QList<TmuxSession>& fresh) const = 0;
    virtual void publishMergedListing(const QUuid& serverId, const QList<TmuxSession>& fresh) = 0;

protected:
    ~SessionListMerging() = default;
};

} // namespace pelicarte
