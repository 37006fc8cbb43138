/*
 * Saves a server record as JSON and restores it, leaving the authentication method to its own
 * type's conversion. Reading fills the fields by position, so its order has to stay in step with
 * the declaration of Server.
 */
#include "PelicarteCore/model/Server.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

QJsonObject Server::toJson() const {
    QJsonObject object{
        {QStringLiteral("id"), json::uuidText(id)},
        {QStringLiteral("lifetimeToken"), json::uuidText(lifetimeToken)},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("hostname"), hostname},
        {QStringLiteral("port"), port},
        {QStringLiteral("username"), username},
        {QStringLiteral("authMethod"), authMethod.toJson()},
        {QStringLiteral("isDefault"), isDefault},
        {QStringLiteral("createdAt"), json::isoDateText(createdAt)},
    };
    json::insertOptional(object, QStringLiteral("lastConnectedAt"), lastConnectedAt,
                         json::isoDateText);
    return object;
}

// A record without a lifetime token gets a fresh random one, so reading the same JSON twice gives
// two different tokens. It becomes lasting only once the server is written back, as toJson
// includes it every time.
Server Server::fromJson(const QJsonObject& object) {
    // Braced initialisation evaluates in order, so the first failing key (in field order)
    // reports.
    return {
        json::uuid(object, u"id"),
        json::optionalUuid(object, u"lifetimeToken").value_or(QUuid::createUuid()),
        json::string(object, u"displayName"),
        json::string(object, u"hostname"),
        json::integer(object, u"port"),
        json::string(object, u"username"),
        ServerAuthMethod::fromJson(json::object(object, u"authMethod")),
        json::boolean(object, u"isDefault"),
        json::isoDate(object, u"createdAt"),
        json::optionalIsoDate(object, u"lastConnectedAt"),
    };
}

} // namespace pelicarte
