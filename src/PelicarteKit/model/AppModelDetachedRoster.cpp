// The published roster of detached conversations: the pool of every server, capped by recency.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/model/DetachedSessions.h"

namespace pelicarte {

// Recomputes the roster in full from the pool. List and total are compared separately, since the
// total can change while the shown rows stay the same, and each is set only when it differs. The
// two reconcile steps run every time, after the new roster is in place.
void AppModel::rebuildDetachedClaudeSessions() {
    const KCRScriptParser::CappedList<DetachedConversationRef> capped =
        KCRScriptParser::capByRecency(
            detachedConversationSearchPool(), detachedConversationDisplayLimit,
            [](const DetachedConversationRef& ref) { return ref.entry.subtitle; });
    DetachedSessions& detached = detachedSessions();
    if (capped.shown != detached.detachedClaudeSessions.get())
        detached.detachedClaudeSessions.set(capped.shown);
    if (capped.total != detached.detachedClaudeSessionsTotal.get())
        detached.detachedClaudeSessionsTotal.set(capped.total);
    reconcileProvisionalTitles();
    reconcileResumeAssessments();
}

} // namespace pelicarte
