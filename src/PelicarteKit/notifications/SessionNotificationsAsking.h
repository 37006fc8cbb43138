#pragma once

#include "PelicarteKit/notifications/ReplyNotDeliveredReason.h"

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteCore/policy/DoSomethingForMeWatcher.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// What the agents' features ask the session notices to tell: the task's progress, and a reply
// that may not have arrived.
class SessionNotificationsAsking {
public:
    // The task notice's one identifier: a new notice replaces the last.
    static constexpr const char* doSomethingForMeNotificationId = "plb.dsfm.notification";

    virtual void emitDoSomethingForMeUpdate(DoSomethingForMeWatcher::Event event,
                                            const SessionStateKey& key, const QString& rawTail) = 0;
    // The notice of a reply that did not reach the task: replaces the task's last notice.
    virtual void postReplyFailure(const SessionStateKey& key, bool unconfirmed) = 0;
    virtual void
    postReplyDeliveryUnconfirmedNotification(const QUuid& serverId, const QString& sessionName,
                                             const std::optional<QString>& socketName) = 0;
    virtual void removeDeliveredNotification(const QString& identifier) = 0;
    // The notice of a reply that could not be typed into the session, titled with its name.
    virtual void postReplyNotDeliveredNotification(const QUuid& serverId,
                                                   const QString& sessionName,
                                                   const std::optional<QString>& socketName,
                                                   const std::optional<QString>& title,
                                                   ReplyNotDeliveredReason reason) = 0;

protected:
    ~SessionNotificationsAsking() = default;
};

} // namespace pelicarte
