#pragma once

#include "PelicarteKit/sampling/StatusSampling.h"

#include <functional>

namespace pelicarte {

class DetachedAssists;
class DetachedConversations;
class Favorites;
class NextTurnRedraw;
class SessionTitles;
class SessionWindows;
class WorkspaceList;
class SavedServers;
class SessionDirectory;
class StaleSnapshots;

// The published values that the computed session groups and the sessions' display labels are
// derived from, and the sampled screens, for the views that show them.
struct SessionGroupInputs {
    SavedServers& savedServers;
    SessionDirectory& directory;
    StaleSnapshots& staleSnapshots;
    DetachedConversations& detachedConversations;
    DetachedAssists& detachedAssists;
    SessionTitles& titles;
    Favorites& favorites;
    SessionWindows& windows;
    WorkspaceList& workspaces;
    StatusSampling& statusSampling;

    void follow(NextTurnRedraw& redraw) const;
    // All but the sampling, for a follower that hears the samples by session itself.
    void followUnsampled(NextTurnRedraw& redraw) const;
    // The sampled facts the groups and their rows are worked out from.
    static StatusSampling::SampleChanges::Facets sampledFacets();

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
    // The same follow, for a view that is handed it instead of the owner.
    template <typename Owner> static std::function<void(NextTurnRedraw&)> follower(Owner& owner) {
        return [inputs = of(owner)](NextTurnRedraw& redraw) { inputs.follow(redraw); };
    }
};

} // namespace pelicarte
