#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ModelFeature.h"
#include "PelicarteKit/model/SessionStateKey.h"

#include "PelicarteCore/model/RecentlyUsedSession.h"
#include "PelicarteCore/model/StarredSession.h"

#include <QList>
#include <QSet>

namespace pelicarte {

// The starred and recently used sessions.
struct Favorites : ModelFeature {
    using ModelFeature::ModelFeature;

    Published<QList<RecentlyUsedSession>> recentlyUsedSessions{model, {}};
    Published<QList<StarredSession>> starredSessions{model, {}};
    // The stars being reconnected now, by their session before the reconnection.
    QSet<SessionStateKey> reconnecting;
};

} // namespace pelicarte
