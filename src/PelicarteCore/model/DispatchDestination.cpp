#include "PelicarteCore/model/DispatchDestination.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/SessionRowId.h"
#include "PelicarteCore/model/ValueHash.h"

namespace pelicarte {

QString DispatchDestination::id() const {
    return sessionRowId(serverId, socketName, tmuxSessionName);
}

QJsonObject DispatchDestination::toJson() const {
    QJsonObject object{{QStringLiteral("serverId"), json::uuidText(serverId)},
                       {QStringLiteral("tmuxSessionName"), tmuxSessionName},
                       {QStringLiteral("markedAt"), json::isoDateText(markedAt)}};
    json::insertOptional(object, QStringLiteral("socketName"), socketName);
    return object;
}

DispatchDestination DispatchDestination::fromJson(const QJsonObject& object) {
    return {json::uuid(object, u"serverId"), json::string(object, u"tmuxSessionName"),
            json::optionalString(object, u"socketName"), json::isoDate(object, u"markedAt")};
}

size_t qHash(const DispatchDestination& destination, size_t seed) {
    return ValueHash(seed)
        .add(destination.serverId)
        .add(destination.tmuxSessionName)
        .add(destination.socketName)
        .add(destination.markedAt)
        .result();
}

} // namespace pelicarte
