#pragma once

#include "PelicarteCore/concurrency/AppModelTaskScope.h"

#include <QObject>
#include <QUuid>

#include <QCoro/QCoroTask>

namespace pelicarte {

// What the upkeep asks of the discovery: a server's refresh, and word of each sweep that brought
// the server's sessions up to date.
class SessionRefreshing : public QObject {
    Q_OBJECT

public:
    // Lists the server's sessions and brings what hangs on them up to date; never throws.
    virtual QCoro::Task<void> refreshSessions(QUuid serverId, AppModelTaskScope scope = {}) = 0;

Q_SIGNALS:
    // A sweep read the server's listing, titles and extras as well as its panes.
    void serverSweptInFull(const QUuid& serverId);
};

} // namespace pelicarte
