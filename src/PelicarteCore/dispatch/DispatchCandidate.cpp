/*
 * Gives a dispatch candidate its row id and converts it to and from JSON. Both directions must use
 * the same keys, so a new field has to be added to toJson and fromJson together.
 */
#include "PelicarteCore/dispatch/DispatchCandidate.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/SessionRowId.h"

namespace pelicarte {

// Built from server, socket and session name only; changing the display name or rank leaves the id
// as it is.
QString DispatchCandidate::id() const {
    return sessionRowId(serverId, socketName, sessionName);
}

QJsonObject DispatchCandidate::toJson() const {
    QJsonObject object{{QStringLiteral("serverId"), json::uuidText(serverId)},
                       {QStringLiteral("sessionName"), sessionName},
                       {QStringLiteral("displayName"), displayName},
                       {QStringLiteral("isPreferredDestination"), isPreferredDestination}};
    json::insertOptional(object, QStringLiteral("socketName"), socketName);
    json::insertOptional(object, QStringLiteral("workspaceName"), workspaceName);
    json::insertOptional(object, QStringLiteral("workingDirectory"), workingDirectory);
    json::insertOptional(object, QStringLiteral("recencyRank"), recencyRank,
                         [](qint64 rank) { return QJsonValue(rank); });
    return object;
}

DispatchCandidate DispatchCandidate::fromJson(const QJsonObject& object) {
    // The values are matched to the struct's fields by position, so this order must follow the
    // declaration. Swapping two strings, such as sessionName and displayName, would still compile.
    return {json::uuid(object, u"serverId"),
            json::string(object, u"sessionName"),
            json::optionalString(object, u"socketName"),
            json::string(object, u"displayName"),
            json::optionalString(object, u"workspaceName"),
            json::optionalString(object, u"workingDirectory"),
            json::boolean(object, u"isPreferredDestination"),
            json::optionalInteger(object, u"recencyRank")};
}

} // namespace pelicarte
