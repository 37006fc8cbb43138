#pragma once

#include "PelicarteCore/concurrency/AppModelTaskScope.h"

#include <QUuid>

#include <QCoro/QCoroTask>

namespace pelicarte {

// What the sidebar asks of the sessions' upkeep: a workspace's sessions, or every workspace's,
// sorted by the AI gateway, and a workspace's content-less sessions closed.
class SessionUpkeepAsking {
public:
    // Asks the AI gateway where each session filed in the workspace belongs and moves the clear
    // answers, at most 100 calls a run; no gateway key, or a run already going, does nothing.
    virtual QCoro::Task<void> autoCategorizeAllSessions(QUuid workspaceId) = 0;
    // The same for every workspace in turn, asking about each session at most once.
    virtual QCoro::Task<void> autoCategorizeAllWorkspaces() = 0;
    // Types "exit" into each session of the workspace whose pane never showed more than an empty
    // shell (once more when it is still there and still empty), at most 60 per run, then
    // refreshes the servers it typed into. A cancelled run refreshes nothing. Never throws.
    virtual QCoro::Task<void> cleanUpContentlessSessions(QUuid workspaceId,
                                                         AppModelTaskScope scope = {}) = 0;

protected:
    ~SessionUpkeepAsking() = default;
};

} // namespace pelicarte
