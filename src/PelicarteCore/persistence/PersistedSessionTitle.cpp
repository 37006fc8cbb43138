/*
 * Writes a remembered title to JSON and reads it back under the same keys, with the server id and
 * the date held as text.
 */
#include "PelicarteCore/persistence/PersistedSessionTitle.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

QJsonObject PersistedSessionTitle::toJson() const {
    QJsonObject object{{QStringLiteral("serverId"), json::uuidText(serverId)},
                       {QStringLiteral("tmuxSessionName"), tmuxSessionName},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("updatedAt"), json::isoDateText(updatedAt)}};
    json::insertOptional(object, QStringLiteral("socketName"), socketName);
    return object;
}

PersistedSessionTitle PersistedSessionTitle::fromJson(const QJsonObject& object) {
    // Values follow the struct's field order. tmuxSessionName and title are both strings, so
    // swapping them would compile unnoticed.
    return {json::uuid(object, u"serverId"), json::string(object, u"tmuxSessionName"),
            json::optionalString(object, u"socketName"), json::string(object, u"title"),
            json::isoDate(object, u"updatedAt")};
}

} // namespace pelicarte
