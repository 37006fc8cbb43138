/*
 * Derives a session's identity and display texts, and turns the session into JSON and back under
 * nine shared keys. The identity rests on name and socket, so a changed title alters what is
 * displayed but not the id. fromJson reads the keys that toJson writes, so a renamed key has to
 * change in both.
 */
#include "PelicarteCore/model/TmuxSession.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

QString TmuxSession::id() const {
    // Socket "work" and name "main" give "work::main".
    if (socketName && !socketName->isEmpty())
        return *socketName + QStringLiteral("::") + name;
    return name;
}

QString TmuxSession::displayName() const {
    return title && !title->isEmpty() ? *title : name;
}

QJsonObject TmuxSession::toJson() const {
    QJsonObject object{{QStringLiteral("name"), name},
                       {QStringLiteral("windowCount"), windowCount},
                       {QStringLiteral("isAttached"), isAttached}};
    json::insertOptional(object, QStringLiteral("socketName"), socketName);
    json::insertOptional(object, QStringLiteral("createdAt"), createdAt, json::isoDateText);
    json::insertOptional(object, QStringLiteral("lastActivityAt"), lastActivityAt,
                         json::isoDateText);
    json::insertOptional(object, QStringLiteral("title"), title);
    json::insertOptional(object, QStringLiteral("currentCommand"), currentCommand);
    json::insertOptional(object, QStringLiteral("tmuxId"), tmuxId);
    return object;
}

TmuxSession TmuxSession::fromJson(const QJsonObject& object) {
    // The values fill the struct's members by position; title, currentCommand and tmuxId share a
    // type, so swapping two of them would still compile.
    return {json::string(object, u"name"),
            json::optionalString(object, u"socketName"),
            json::integer(object, u"windowCount"),
            json::boolean(object, u"isAttached"),
            json::optionalIsoDate(object, u"createdAt"),
            json::optionalIsoDate(object, u"lastActivityAt"),
            json::optionalString(object, u"title"),
            json::optionalString(object, u"currentCommand"),
            json::optionalString(object, u"tmuxId")};
}

} // namespace pelicarte
