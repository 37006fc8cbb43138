/*
 * Makes the directory's servers match the given ones, forgetting those left out before noting the
 * rest. A server given with an empty list is still noted, not forgotten.
 */
#include "support/model/ListedSessions.h"

#include "PelicarteKit/discovery/SessionDirectory.h"

namespace pelicarte::testing {

void listSessions(SessionDirectory& directory, const QHash<QUuid, QList<TmuxSession>>& byServer) {
    for (const QUuid& listed : directory.sessionsByServerId().get().keys())
        if (!byServer.contains(listed))
            directory.forgetServer(listed);
    for (auto server = byServer.cbegin(); server != byServer.cend(); ++server)
        directory.noteListing(server.key(), server.value());
}

} // namespace pelicarte::testing
