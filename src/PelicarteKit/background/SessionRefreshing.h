#pragma once

#include "PelicarteCore/concurrency/AppModelTaskScope.h"

#include <QUuid>

#include <QCoro/QCoroTask>

namespace pelicarte {

// What the background loops ask of the sessions' discovery: the passes over one server, and the
// deputies' directories of every server. None of them throws.
class SessionRefreshing {
public:
    virtual QCoro::Task<void> refreshSessions(QUuid serverId, AppModelTaskScope scope) = 0;
    virtual QCoro::Task<void> sampleSessionStatuses(QUuid serverId, AppModelTaskScope scope) = 0;
    virtual QCoro::Task<void> refreshAllDeputyDirectories() = 0;

protected:
    ~SessionRefreshing() = default;
};

} // namespace pelicarte
