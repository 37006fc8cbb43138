/*
 * Describes one use of a tmux session, with its row id, JSON form and hash. The id leaves out
 * lastUsedAt, so two uses of one session share an id while comparing unequal.
 */
#include "PelicarteCore/model/RecentlyUsedSession.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/SessionRowId.h"
#include "PelicarteCore/model/ValueHash.h"

namespace pelicarte {

QString RecentlyUsedSession::id() const {
    // The socket goes in as stored, without the canonical spelling that
    // PerSessionSteeringConfig::storageKey applies first.
    return sessionRowId(serverId, socketName, tmuxSessionName);
}

QJsonObject RecentlyUsedSession::toJson() const {
    QJsonObject object{{QStringLiteral("serverId"), json::uuidText(serverId)},
                       {QStringLiteral("tmuxSessionName"), tmuxSessionName},
                       {QStringLiteral("lastUsedAt"), json::isoDateText(lastUsedAt)}};
    json::insertOptional(object, QStringLiteral("socketName"), socketName);
    return object;
}

RecentlyUsedSession RecentlyUsedSession::fromJson(const QJsonObject& object) {
    // The order follows the struct, where the socket comes after the session name.
    return {json::uuid(object, u"serverId"), json::string(object, u"tmuxSessionName"),
            json::optionalString(object, u"socketName"), json::isoDate(object, u"lastUsedAt")};
}

size_t qHash(const RecentlyUsedSession& session, size_t seed) {
    return ValueHash(seed)
        .add(session.serverId)
        .add(session.tmuxSessionName)
        .add(session.socketName)
        .add(session.lastUsedAt)
        .result();
}

} // namespace pelicarte
