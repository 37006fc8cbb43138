#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ModelFeature.h"

#include "PelicarteCore/model/RecentlyUsedSession.h"
#include "PelicarteCore/model/StarredSession.h"

#include <QList>

namespace pelicarte {

// The starred and recently used sessions.
struct Favorites : ModelFeature {
    using ModelFeature::ModelFeature;

    Published<QList<RecentlyUsedSession>> recentlyUsedSessions{model, {}};
    Published<QList<StarredSession>> starredSessions{model, {}};
};

} // namespace pelicarte
