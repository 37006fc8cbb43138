#include "PelicarteKit/sessiongroups/views/SessionGroupInputs.h"

#include "PelicarteKit/detached/DetachedAssists.h"
#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/directory/SessionDirectory.h"
#include "PelicarteKit/directory/StaleSnapshots.h"
#include "PelicarteKit/events/NextTurnRedraw.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/windows/SessionWindows.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

namespace pelicarte {

SessionGroupInputs::SessionGroupInputs(const SavedServersReading& servers,
                                       SessionDirectory& sessions, StaleSnapshots& stale,
                                       DetachedConversations& detached, DetachedAssists& assists,
                                       SessionTitles& sessionTitles, Favorites& starred,
                                       SessionWindows& sessionWindows, WorkspaceList& workspaceList,
                                       const StatusSamplingReading& sampling)
    : savedServers(servers), directory(sessions), staleSnapshots(stale),
      detachedConversations(detached), detachedAssists(assists), titles(sessionTitles),
      favorites(starred), windows(sessionWindows), workspaces(workspaceList),
      statusSampling(sampling) {}

void SessionGroupInputs::follow(NextTurnRedraw& redraw, Listing listing) const {
    followUnsampled(redraw, listing);
    statusSampling.sampleChanges().subscribe(
        &redraw, [&redraw](const StatusSamplingReading::SampleChanges::Changes& changes) {
            if (StatusSamplingReading::SampleChanges::anyIn(changes, sampledFacets()))
                redraw.schedule();
        });
}

// The sampled facts the groups and their rows show, and whether a session has a screen at all or
// showed an agent (which decides whether it counts as an agent's or only as another terminal);
// not what the screen says, its folder or its tool activity.
StatusSamplingReading::SampleChanges::Facets SessionGroupInputs::sampledFacets() {
    using Facet = StatusSamplingReading::SampleFacet;
    return Facet::state | Facet::rateLimit | Facet::subagents | Facet::agentKind |
           Facet::screenSeen | Facet::agentSeen;
}

void SessionGroupInputs::followUnsampled(NextTurnRedraw& redraw, Listing listing) const {
    redraw.follow(savedServers.servers());
    redraw.follow(directory.sessionsByServerId());
    redraw.follow(savedServers.hiddenServerIds());
    redraw.follow(staleSnapshots.staleSnapshotSince());
    redraw.follow(directory.sessionLabelsByServerId());
    redraw.follow(detachedConversations.detachedClaudeSessions());
    redraw.follow(detachedConversations.detachedClaudeSessionsTotal());
    redraw.follow(detachedConversations.detachedRefreshInFlight());
    redraw.follow(detachedAssists.resumeScanInProgress());
    redraw.follow(detachedConversations.bulkRecoverInFlight());
    redraw.follow(detachedConversations.bulkRecoverCompleted());
    redraw.follow(detachedConversations.bulkRecoverTotal());
    redraw.follow(detachedConversations.detachedParentLinksByServerId());
    redraw.follow(detachedAssists.resumeAssessmentsBySessionId());
    redraw.follow(titles.provisionalTitlesBySessionId());
    redraw.follow(titles.provisionalTitleInFlight());
    redraw.follow(titles.liveSessionTitles());
    redraw.follow(titles.restoredSessionTitles());
    redraw.follow(favorites.starredSessions());
    if (listing == Listing::groups)
        redraw.follow(favorites.recentlyUsedSessions());
    redraw.follow(windows.openSessionWindows());
    redraw.follow(workspaces.workspaces());
}

} // namespace pelicarte
