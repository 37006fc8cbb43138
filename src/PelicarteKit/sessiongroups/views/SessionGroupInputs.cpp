#include "PelicarteKit/sessiongroups/views/SessionGroupInputs.h"

namespace pelicarte {

SessionGroupInputs::SessionGroupInputs(
    const SavedServersReading& servers, const SessionDiscoveryReading& sessions,
    StaleSnapshots& stale, const DetachedConversationsReading& detached,
    const DetachedAssistsReading& assists, const SessionTitlesReading& sessionTitles,
    Favorites& starred, const SessionWindowsReading& sessionWindows, WorkspaceList& workspaceList,
    const StatusSamplingReading& sampling, const SessionGroupChanges& groupChanges)
    : savedServers(servers), directory(sessions), staleSnapshots(stale),
      detachedConversations(detached), detachedAssists(assists), titles(sessionTitles),
      favorites(starred), windows(sessionWindows), workspaces(workspaceList),
      statusSampling(sampling), changes(groupChanges) {}

} // namespace pelicarte
