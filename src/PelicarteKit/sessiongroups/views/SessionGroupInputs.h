#pragma once

#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/sessiongroups/GroupInputsFollowing.h"

namespace pelicarte {

class DetachedAssists;
class DetachedConversations;
class Favorites;
class NextTurnRedraw;
class SessionTitles;
class SessionWindows;
class WorkspaceList;
class SavedServersReading;
class SessionDirectory;
class StaleSnapshots;

// The published values that the computed session groups and the sessions' display labels are
// derived from, and the sampled screens, for the views that show them. A view keeps a copy.
struct SessionGroupInputs final : GroupInputsFollowing {
    SessionGroupInputs(const SavedServersReading& servers, SessionDirectory& sessions,
                       StaleSnapshots& stale, DetachedConversations& detached,
                       DetachedAssists& assists, SessionTitles& sessionTitles, Favorites& starred,
                       SessionWindows& sessionWindows, WorkspaceList& workspaceList,
                       const StatusSamplingReading& sampling);

    const SavedServersReading& savedServers;
    SessionDirectory& directory;
    StaleSnapshots& staleSnapshots;
    DetachedConversations& detachedConversations;
    DetachedAssists& detachedAssists;
    SessionTitles& titles;
    Favorites& favorites;
    SessionWindows& windows;
    WorkspaceList& workspaces;
    const StatusSamplingReading& statusSampling;

    void follow(NextTurnRedraw& redraw, Listing listing = Listing::groups) const override;
    void followUnsampled(NextTurnRedraw& redraw, Listing listing = Listing::groups) const override;
    // The sampled facts the groups and their rows are worked out from.
    static StatusSamplingReading::SampleChanges::Facets sampledFacets();

    // The inputs of an owner of these features, reached by their accessors; the owner's header is
    // needed only where it is handed in.
    template <typename Owner> static SessionGroupInputs of(Owner& owner) {
        return {owner.savedServers(),    owner.sessionDirectory(),
                owner.staleSnapshots(),  owner.detachedConversations(),
                owner.detachedAssists(), owner.sessionTitles(),
                owner.favorites(),       owner.sessionWindows(),
                owner.workspaceList(),   owner.statusSampling()};
    }
    template <typename Owner> static void follow(NextTurnRedraw& redraw, Owner& owner) {
        of(owner).follow(redraw);
    }
};

} // namespace pelicarte
