#pragma once

#include "PelicarteKit/sessiongroups/SessionGroupChanges.h"

namespace pelicarte {

class DetachedAssistsReading;
class DetachedConversationsReading;
class FavoritesReading;
class SessionTitlesReading;
class SessionWindowsReading;
class WorkspaceListReading;
class SavedServersReading;
class SessionDiscoveryReading;
class StaleSnapshotsReading;

// The published values that the computed session groups and the sessions' display labels are
// derived from, the sampled screens, and the groups' one notice of their change, for the views
// that show them. A view keeps a copy.
struct SessionGroupInputs final {
    SessionGroupInputs(const SavedServersReading& servers, const SessionDiscoveryReading& sessions,
                       const StaleSnapshotsReading& stale,
                       const DetachedConversationsReading& detached,
                       const DetachedAssistsReading& assists,
                       const SessionTitlesReading& sessionTitles, const FavoritesReading& starred,
                       const SessionWindowsReading& sessionWindows,
                       const WorkspaceListReading& workspaceList,
                       const StatusSamplingReading& sampling, const SessionGroupChanges& changes);

    const SavedServersReading& savedServers;
    const SessionDiscoveryReading& directory;
    const StaleSnapshotsReading& staleSnapshots;
    const DetachedConversationsReading& detachedConversations;
    const DetachedAssistsReading& detachedAssists;
    const SessionTitlesReading& titles;
    const FavoritesReading& favorites;
    const SessionWindowsReading& windows;
    const WorkspaceListReading& workspaces;
    const StatusSamplingReading& statusSampling;
    const SessionGroupChanges& changes;

    // The inputs of an owner of these features, reached by their accessors; the owner's header is
    // needed only where it is handed in.
    template <typename Owner> static SessionGroupInputs of(Owner& owner) {
        return {owner.savedServers(),       owner.sessionDirectory(),
                owner.staleSnapshots(),     owner.detachedConversations(),
                owner.detachedAssists(),    owner.sessionTitles(),
                owner.favorites(),          owner.sessionWindows(),
                owner.workspaceList(),      owner.statusSampling(),
                owner.sessionGroupChanges()};
    }
};

} // namespace pelicarte
