#pragma once

#include "PelicarteKit/detached/DetachedConversationListModel.h"
#include "PelicarteKit/detached/DetachedConversationRef.h"
#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/SessionNavigationTarget.h"
#include "PelicarteCore/presentation/DetachedSessionParentMap.h"

#include <QList>

#include <optional>

namespace pelicarte {

// What the detached conversations show the sidebar, the groups and find, and tell a recovery of
// one of them: the roster as a list and as rows, its refresh and a bulk recovery's progress.
class DetachedConversationsReading {
public:
    // The roster: at most the display limit, youngest first when capped, and how many there
    // were before the cap.
    virtual const Published<QList<DetachedConversationRef>>& detachedClaudeSessions() const = 0;
    virtual const Published<qint64>& detachedClaudeSessionsTotal() const = 0;
    // The roster as rows, for the lists that show it.
    virtual const DetachedConversationListModel& detachedClaudeSessionsModel() const = 0;
    // The published list nested one level under parent conversations.
    virtual QList<DetachedSessionParentMap::DetachedNode<DetachedConversationRef>>
    detachedNodes() const = 0;
    // The pool the roster caps, which find searches whole.
    virtual QList<DetachedConversationRef> detachedConversationSearchPool() const = 0;
    virtual const Published<bool>& detachedRefreshInFlight() const = 0;
    // A bulk recovery's progress.
    virtual const Published<bool>& bulkRecoverInFlight() const = 0;
    virtual const Published<qint64>& bulkRecoverTotal() const = 0;
    virtual const Published<qint64>& bulkRecoverCompleted() const = 0;
    // The listed copy of the conversation to recover from: the first available saved server's.
    virtual DetachedConversationRef
    bestAvailableDetachedRef(const DetachedConversationRef& ref) const = 0;
    // The live session that already runs the conversation, if one does.
    virtual std::optional<SessionNavigationTarget>
    liveAttachTarget(const DetachedConversationRef& ref) const = 0;

protected:
    ~DetachedConversationsReading() = default;
};

} // namespace pelicarte
