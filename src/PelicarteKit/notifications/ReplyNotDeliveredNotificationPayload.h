#pragma once

#include <QHash>
#include <QString>

namespace pelicarte {

// The system notification telling that a reply did not reach its session; a click opens it.
struct ReplyNotDeliveredNotificationPayload {
    QString title;
    QString body;
    QHash<QString, QString> userInfo;
    // Groups the notifications of one session.
    QString threadIdentifier;

    bool operator==(const ReplyNotDeliveredNotificationPayload&) const = default;
};

} // namespace pelicarte
