#pragma once

#include "PelicarteCore/model/SessionWindowKey.h"

#include <QString>

namespace pelicarte {

// What a response to a session notification asks of the application model.
class SessionNotificationTarget {
public:
    // The text typed into a task notice's reply, as typed.
    virtual void sendDoSomethingForMeReply(const QString& reply) = 0;
    virtual void requestOpenSessionWindow(const SessionWindowKey& key) = 0;

protected:
    ~SessionNotificationTarget() = default;
};

} // namespace pelicarte
