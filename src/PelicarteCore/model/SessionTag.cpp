/*
 * Gives a session tag its identity text and its JSON form, with sessionRowId supplying the session
 * part of the identity.
 */
#include "PelicarteCore/model/SessionTag.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/SessionRowId.h"

namespace pelicarte {

// The tagging time stays out, so equal ids do not mean that operator== holds.
QString SessionTag::id() const {
    return json::uuidText(tagId) + QLatin1Char('|') +
           sessionRowId(serverId, socketName, tmuxSessionName);
}

QJsonObject SessionTag::toJson() const {
    QJsonObject object{{QStringLiteral("tagId"), json::uuidText(tagId)},
                       {QStringLiteral("serverId"), json::uuidText(serverId)},
                       {QStringLiteral("tmuxSessionName"), tmuxSessionName},
                       {QStringLiteral("taggedAt"), json::isoDateText(taggedAt)}};
    json::insertOptional(object, QStringLiteral("socketName"), socketName);
    return object;
}

SessionTag SessionTag::fromJson(const QJsonObject& object) {
    // Positional, in declaration order: tagId and serverId are both QUuid, so swapping them would
    // still compile.
    return {json::uuid(object, u"tagId"), json::uuid(object, u"serverId"),
            json::string(object, u"tmuxSessionName"), json::optionalString(object, u"socketName"),
            json::isoDate(object, u"taggedAt")};
}

} // namespace pelicarte
