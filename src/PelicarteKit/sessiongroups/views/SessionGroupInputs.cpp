/*
 * Binds each reference member to the feature passed for it and does nothing more: no feature is
 * copied or owned, so all of them must outlive this struct and every copy a view keeps.
 */
#include "PelicarteKit/sessiongroups/views/SessionGroupInputs.h"

namespace pelicarte {

// The parameters come in the order in which of() passes its owner's accessors.
SessionGroupInputs::SessionGroupInputs(
    const SavedServersReading& servers, const SessionDiscoveryReading& sessions,
    const StaleSnapshotsReading& stale, const DetachedConversationsReading& detached,
    const DetachedAssistsReading& assists, const SessionTitlesReading& sessionTitles,
    const FavoritesReading& starred, const SessionWindowsReading& sessionWindows,
    const WorkspaceListReading& workspaceList, const StatusSamplingReading& sampling,
    const SessionGroupChanges& groupChanges)
    : savedServers(servers), directory(sessions), staleSnapshots(stale),
      detachedConversations(detached), detachedAssists(assists), titles(sessionTitles),
      favorites(starred), windows(sessionWindows), workspaces(workspaceList),
      statusSampling(sampling), changes(groupChanges) {}

} // namespace pelicarte
