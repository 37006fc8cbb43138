/*
 * Looks up the target's server, session name and socket among the popped-out sessions. The title
 * takes no part in the match and only travels on in the window key.
 */
#include "PelicarteKit/navigation/SidebarOpenRoute.h"

namespace pelicarte {

SidebarOpenRoute SidebarOpenRoute::decide(const SessionNavigationTarget& target,
                                          const QSet<SessionIdentity>& poppedOutSessions) {
    const SessionIdentity identity{target.serverId, target.sessionName, target.socketName};
    if (poppedOutSessions.contains(identity))
        return {FocusWindow{SessionWindowKey{target.serverId, target.sessionName, target.socketName,
                                             target.title}}};
    return {PushDetail{target}};
}

} // namespace pelicarte
