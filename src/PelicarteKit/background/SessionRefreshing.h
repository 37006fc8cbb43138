#pragma once

#include "PelicarteCore/concurrency/AppModelTaskScope.h"

#include <QObject>
#include <QUuid>

#include <QCoro/QCoroTask>

namespace pelicarte {

// What the background loops and the upkeep ask of the sessions' discovery: the passes over one
// server, the deputies' directories of every server, and word of each sweep that brought a
// server's sessions up to date. None of the passes throws.
class SessionRefreshing : public QObject {
    Q_OBJECT

public:
    // Lists the server's sessions and brings what hangs on them up to date.
    virtual QCoro::Task<void> refreshSessions(QUuid serverId, AppModelTaskScope scope = {}) = 0;
    virtual QCoro::Task<void> sampleSessionStatuses(QUuid serverId, AppModelTaskScope scope) = 0;
    virtual QCoro::Task<void> refreshAllDeputyDirectories() = 0;

Q_SIGNALS:
    // A sweep read the server's listing, titles and extras as well as its panes.
    void serverSweptInFull(const QUuid& serverId);
};

} // namespace pelicarte
