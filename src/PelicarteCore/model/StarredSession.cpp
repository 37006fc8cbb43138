/*
 * Converts a starred session to a JSON object and back, and derives the text id that identifies
 * it. The id depends only on server, socket name and tmux session name, so two records that differ
 * just in rank or last-known details share one id. Writer and reader spell the same eleven keys
 * separately, so a key renamed on one side must be renamed on the other.
 */
#include "PelicarteCore/model/StarredSession.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/SessionRowId.h"

namespace pelicarte {

QString StarredSession::rowId(const QUuid& serverId, const std::optional<QString>& socketName,
                              const QString& tmuxSessionName) {
    return sessionRowId(serverId, socketName, tmuxSessionName);
}

QJsonObject StarredSession::toJson() const {
    QJsonObject object{{QStringLiteral("serverId"), json::uuidText(serverId)},
                       {QStringLiteral("tmuxSessionName"), tmuxSessionName},
                       {QStringLiteral("starredAt"), json::isoDateText(starredAt)}};
    json::insertOptional(object, QStringLiteral("socketName"), socketName);
    json::insertOptional(object, QStringLiteral("priority"), priority,
                         [](qint64 value) { return QJsonValue(value); });
    json::insertOptional(object, QStringLiteral("claudeConversationId"), claudeConversationId);
    json::insertOptional(object, QStringLiteral("providerSessionRef"), providerSessionRef,
                         [](const ProviderSessionRef& ref) { return ref.toJson(); });
    json::insertOptional(object, QStringLiteral("ownerUser"), ownerUser);
    json::insertOptional(object, QStringLiteral("lastTitle"), lastTitle);
    json::insertOptional(object, QStringLiteral("launcherCommand"), launcherCommand);
    json::insertOptional(object, QStringLiteral("lastSeenConnected"), lastSeenConnected,
                         json::isoDateText);
    return object;
}

StarredSession StarredSession::fromJson(const QJsonObject& object) {
    // Read ahead of the list below because the nested object is decoded only when it is there;
    // otherwise the field becomes nullopt.
    const auto ref = json::optionalObject(object, u"providerSessionRef");
    // The values fill the struct by position, so they must keep the order in which the header
    // declares its fields. Swapping ownerUser and lastTitle, both optional strings, would still
    // compile.
    return {json::uuid(object, u"serverId"),
            json::string(object, u"tmuxSessionName"),
            json::optionalString(object, u"socketName"),
            json::isoDate(object, u"starredAt"),
            json::optionalInteger(object, u"priority"),
            json::optionalString(object, u"claudeConversationId"),
            ref ? std::optional(ProviderSessionRef::fromJson(*ref)) : std::nullopt,
            json::optionalString(object, u"ownerUser"),
            json::optionalString(object, u"lastTitle"),
            json::optionalString(object, u"launcherCommand"),
            json::optionalIsoDate(object, u"lastSeenConnected")};
}

} // namespace pelicarte
