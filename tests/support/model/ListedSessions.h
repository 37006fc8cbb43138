#pragma once

#include "PelicarteCore/model/TmuxSession.h"

#include <QHash>
#include <QList>
#include <QUuid>

namespace pelicarte {

class SessionDirectory;

namespace testing {

// The servers' sessions as their listings leave them; a server listed before and left out now
// is forgotten, its deputy cards with it.
void listSessions(SessionDirectory& directory, const QHash<QUuid, QList<TmuxSession>>& byServer);

} // namespace testing
} // namespace pelicarte
