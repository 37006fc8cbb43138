#pragma once

#include "PelicarteKit/discovery/SessionRef.h"

#include "PelicarteCore/concurrency/AppModelTaskScope.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace pelicarte {

// What other features ask of the reconnection of ended favourites.
class FavoriteReconnectionAsking {
public:
    // Resumes or restarts an ended favourite and moves its star onto the new session; the
    // reference unchanged when it is not starred or still live, none when nothing started, and
    // one run at a time per star (a second call meanwhile starts nothing and gives none). Throws
    // CancellationError when the reconnection goes while it runs, so a normal return means it,
    // and the model it stands in, are still there.
    virtual QCoro::Task<std::optional<SessionRef>>
    reconnectFavorite(SessionRef ref, AppModelTaskScope scope = {}) = 0;

protected:
    ~FavoriteReconnectionAsking() = default;
};

} // namespace pelicarte
