#pragma once

#include "PelicarteKit/background/DetachedRefreshing.h"
#include "PelicarteKit/detached/BulkRecoverResult.h"
#include "PelicarteKit/detached/DetachedConversationRef.h"

#include "PelicarteCore/concurrency/AppModelTaskScope.h"

#include <QList>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <chrono>

namespace pelicarte {

class DetachedRecovering;

// What the screens ask of the detached conversations beyond the listing of every server: one
// server's listing, and a bulk recovery.
class DetachedConversationsAsking : public DetachedRefreshing {
public:
    // Lists one server's detached conversations and parent links over a connection of its own;
    // a failure keeps the earlier lists and marks the server failed. Never throws.
    virtual QCoro::Task<void> refreshDetachedClaudeSessions(QUuid serverId) = 0;
    // One conversation after another through recovery, with a pause between them; a second run
    // while one runs returns an empty result at once. Never throws.
    virtual QCoro::Task<BulkRecoverResult>
    bulkRecoverDetachedConversations(QList<DetachedConversationRef> refs,
                                     DetachedRecovering& recovery, std::chrono::nanoseconds pacing,
                                     AppModelTaskScope scope = {}) = 0;

protected:
    ~DetachedConversationsAsking() = default;
};

} // namespace pelicarte
