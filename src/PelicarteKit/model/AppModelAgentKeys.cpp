// The reply-not-delivered notice: its texts and the values that lead back to the session.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

// ---- The reply-not-delivered notice ----

QHash<QString, QString>
AppModel::notificationUserInfoValues(const std::optional<SessionWindowKey>& key) {
    if (!key)
        return {};
    QHash<QString, QString> values{{QStringLiteral("plb.serverId"), json::uuidText(key->serverId)},
                                   {QStringLiteral("plb.sessionName"), key->sessionName}};
    if (key->socketName)
        values.insert(QStringLiteral("plb.socketName"), *key->socketName);
    if (key->title)
        values.insert(QStringLiteral("plb.title"), *key->title);
    return values;
}

ReplyNotDeliveredNotificationPayload
AppModel::replyNotDeliveredNotificationPayload(const SessionWindowKey& target,
                                               const std::optional<QString>& serverLabel,
                                               ReplyNotDeliveredReason reason) {
    QString body =
        reason == ReplyNotDeliveredReason::sessionEnded
            ? QStringLiteral("Your reply didn't send \u2014 that session ended.")
            : QStringLiteral("Your reply didn't send \u2014 couldn't reach that session.");
    if (serverLabel)
        body += QLatin1Char('\n') + *serverLabel;
    QHash<QString, QString> userInfo = notificationUserInfoValues(target);
    userInfo.insert(QStringLiteral("plb.replyNotDelivered"), QStringLiteral("true"));
    return {QStringLiteral("Your reply didn't send"), body, userInfo, target.id()};
}

} // namespace pelicarte
