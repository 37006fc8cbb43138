// The published roster of detached conversations: the pool of every server, capped by recency.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/model/DetachedSessions.h"
#include "PelicarteKit/model/SessionDirectory.h"

namespace pelicarte {

QList<DetachedConversationRef> AppModel::detachedConversationSearchPool() const {
    QList<DetachedConversationRef> pool;
    const auto& byServer = detachedSessions().detachedClaudeSessionsByServerId.get();
    for (const Server& server : sessionDirectory().servers.get())
        for (const KCRScriptParser::Entry& entry : byServer.value(server.id))
            pool.append({server.id, entry});
    return pool;
}

void AppModel::reconcileProvisionalTitles() {}

void AppModel::reconcileResumeAssessments() {}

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
