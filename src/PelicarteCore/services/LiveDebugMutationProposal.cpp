/*
 * Converts a change proposal to and from JSON, with the two possible new values as optional
 * fields.
 */
#include "PelicarteCore/services/LiveDebugMutationProposal.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

QJsonObject LiveDebugMutationProposal::toJson() const {
    QJsonObject object{
        {QStringLiteral("type"), type},       {QStringLiteral("v"), v},
        {QStringLiteral("session"), session}, {QStringLiteral("id"), id},
        {QStringLiteral("kind"), kind},       {QStringLiteral("serverId"), serverId}};
    json::insertOptional(object, QStringLiteral("stringValue"), stringValue);
    json::insertOptional(object, QStringLiteral("intValue"), intValue,
                         [](qint64 value) { return QJsonValue(value); });
    return object;
}

// The kind and server id stay plain text here. An unknown kind therefore still decodes, and the
// planner can refuse it with a reason under the proposal's id instead of the whole frame being
// dropped.
LiveDebugMutationProposal LiveDebugMutationProposal::fromJson(const QJsonObject& object) {
    return {json::string(object, u"type"),
            json::integer(object, u"v"),
            json::string(object, u"session"),
            json::string(object, u"id"),
            json::string(object, u"kind"),
            json::string(object, u"serverId"),
            json::optionalString(object, u"stringValue"),
            json::optionalInteger(object, u"intValue")};
}

} // namespace pelicarte
