#pragma once

#include "PelicarteKit/model/SessionStateKey.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QUuid>

namespace pelicarte {

// The background resolution of what the reading view needs, per server, and the sessions whose
// first view this launch has decided. Memory only.
struct ReadingIdentity {
    QHash<QUuid, QDateTime> lastEagerReadingResolveAt;
    QHash<QUuid, QDateTime> eagerReadingResolveInFlightSince;
    QSet<SessionStateKey> defaultBriefAppliedSessions;
};

} // namespace pelicarte
