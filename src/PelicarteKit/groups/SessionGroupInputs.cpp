/*
 * Ties a redraw to the model values that the session groups are built from, so that a change in
 * one of them leads to a new drawing. Published values are handed to the redraw's own follow,
 * while the sampled facts arrive as a signal connected straight to its schedule slot. A view can
 * call follow with the model at hand, or take the function from follower and apply it to a redraw
 * later without knowing the model.
 */
#include "PelicarteKit/groups/SessionGroupInputs.h"

#include "PelicarteKit/events/NextTurnRedraw.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/DetachedAssists.h"
#include "PelicarteKit/model/DetachedConversations.h"
#include "PelicarteKit/model/Favorites.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionTitles.h"
#include "PelicarteKit/model/SessionWindows.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/WorkspaceList.h"

namespace pelicarte {

// A value that starts to influence the groups or labels has to be added here, or views go on
// showing the old state until something else changes. Call it once per redraw: a second call
// connects sessionChanged again, and schedule then runs twice per change.
void SessionGroupInputs::follow(NextTurnRedraw& redraw, AppModel& model) {
    redraw.follow(model.sessionDirectory().servers);
    redraw.follow(model.sessionDirectory().sessionsByServerId);
    redraw.follow(model.sessionDirectory().hiddenServerIds);
    redraw.follow(model.sessionDirectory().staleSnapshotSince);
    redraw.follow(model.sessionDirectory().sessionLabelsByServerId);
    redraw.follow(model.detachedConversations().detachedClaudeSessions);
    redraw.follow(model.detachedConversations().detachedClaudeSessionsTotal);
    redraw.follow(model.detachedConversations().detachedRefreshInFlight);
    redraw.follow(model.detachedAssists().resumeScanInProgress);
    redraw.follow(model.detachedConversations().bulkRecoverInFlight);
    redraw.follow(model.detachedConversations().bulkRecoverCompleted);
    redraw.follow(model.detachedConversations().bulkRecoverTotal);
    redraw.follow(model.detachedConversations().detachedParentLinksByServerId);
    redraw.follow(model.detachedAssists().resumeAssessmentsBySessionId);
    redraw.follow(model.sessionTitles().provisionalTitlesBySessionId);
    redraw.follow(model.sessionTitles().provisionalTitleInFlight);
    redraw.follow(model.sessionTitles().liveSessionTitles);
    redraw.follow(model.sessionTitles().restoredSessionTitles);
    redraw.follow(model.favorites().starredSessions);
    redraw.follow(model.favorites().recentlyUsedSessions);
    redraw.follow(model.sessionWindows().openSessionWindows);
    redraw.follow(model.workspaceList().workspaces);
    // Every sampled fact of a session, its screen included (which decides whether it counts as an
    // agent's or only as another terminal).
    QObject::connect(&model.statusSampling(), &StatusSampling::sessionChanged, &redraw,
                     &NextTurnRedraw::schedule);
}

// The returned function holds the model by reference, so the model must still exist when it is
// called.
std::function<void(NextTurnRedraw&)> SessionGroupInputs::follower(AppModel& model) {
    return [&model](NextTurnRedraw& redraw) { follow(redraw, model); };
}

} // namespace pelicarte
