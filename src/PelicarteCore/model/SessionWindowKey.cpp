/*
 * Gives a session window key its identity text, JSON form and hash. The title takes part in the
 * JSON and the hash but not in id(), so retitled keys share an id.
 */
#include "PelicarteCore/model/SessionWindowKey.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/SessionRowId.h"

#include <QHashFunctions>

namespace pelicarte {

QString SessionWindowKey::id() const {
    return sessionRowId(serverId, socketName, sessionName);
}

QJsonObject SessionWindowKey::toJson() const {
    QJsonObject object{{QStringLiteral("serverId"), json::uuidText(serverId)},
                       {QStringLiteral("sessionName"), sessionName}};
    json::insertOptional(object, QStringLiteral("socketName"), socketName);
    json::insertOptional(object, QStringLiteral("title"), title);
    return object;
}

SessionWindowKey SessionWindowKey::fromJson(const QJsonObject& object) {
    // Order follows the struct's fields; the two optionals could be swapped without a compile
    // error.
    return {json::uuid(object, u"serverId"), json::string(object, u"sessionName"),
            json::optionalString(object, u"socketName"), json::optionalString(object, u"title")};
}

size_t qHash(const SessionWindowKey& key, size_t seed) {
    // value_or turns absent into an empty string, so has_value is hashed beside it to separate the
    // two cases that operator== also separates.
    return qHashMulti(seed, key.serverId, key.sessionName, key.socketName.value_or(QString()),
                      key.socketName.has_value(), key.title.value_or(QString()),
                      key.title.has_value());
}

} // namespace pelicarte
