/*
 * Reads and writes a session identity as JSON under the same three keys.
 */
#include "PelicarteCore/model/SessionIdentity.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

SessionIdentity SessionIdentity::fromJson(const QJsonObject& object) {
    return {.serverId = json::uuid(object, u"serverId"),
            .sessionName = json::string(object, u"sessionName"),
            .socketName = json::optionalString(object, u"socketName")};
}

QJsonObject SessionIdentity::toJson() const {
    QJsonObject object{{QStringLiteral("serverId"), json::uuidText(serverId)},
                       {QStringLiteral("sessionName"), sessionName}};
    // Added after the required members because an absent socket must leave no key; fromJson then
    // reads the missing key back as absent.
    json::insertOptional(object, QStringLiteral("socketName"), socketName);
    return object;
}

} // namespace pelicarte
