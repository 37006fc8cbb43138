#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"

#include <QUuid>

#include <QCoro/QCoroTask>

namespace pelicarte {

class TmuxService;

// What a feature that has just listed, started or recovered a server's sessions asks of the
// titles: to take the titles that listing and the agents' sidecars tell.
class SessionTitlesAsking {
public:
    // The listed titles of the server's sessions, remembered and cached where none was.
    virtual void backfillCachedTitles(const QUuid& serverId) = 0;
    // Reads the sidecars and applies them; a failed read changes nothing.
    virtual QCoro::Task<void> applySidecarTitles(QUuid serverId, const TmuxService& service,
                                                 CancellationToken cancellation) = 0;

protected:
    ~SessionTitlesAsking() = default;
};

} // namespace pelicarte
