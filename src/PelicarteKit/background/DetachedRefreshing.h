#pragma once

#include <QCoro/QCoroTask>

namespace pelicarte {

// What the background loops and a recovery ask of the detached conversations: their listing on
// every server, and the roster built again from what is listed.
class DetachedRefreshing {
public:
    virtual QCoro::Task<void> refreshAllDetachedClaudeSessions() = 0;
    virtual void rebuildDetachedClaudeSessions() = 0;

protected:
    ~DetachedRefreshing() = default;
};

} // namespace pelicarte
