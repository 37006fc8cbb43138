#include "PelicarteCore/services/RemoteControlResult.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

namespace {
const auto integerValue = [](qint64 value) { return QJsonValue(value); };
}

QJsonObject RemoteControlSessionEntry::toJson() const {
    QJsonObject object{{QStringLiteral("index"), index}, {QStringLiteral("title"), title}};
    json::insertOptional(object, QStringLiteral("sessionName"), sessionName);
    json::insertOptional(object, QStringLiteral("server"), server);
    json::insertOptional(object, QStringLiteral("socket"), socket);
    return object;
}

RemoteControlSessionEntry RemoteControlSessionEntry::fromJson(const QJsonObject& object) {
    return {json::integer(object, u"index"), json::string(object, u"title"),
            json::optionalString(object, u"sessionName"), json::optionalString(object, u"server"),
            json::optionalString(object, u"socket")};
}

QJsonObject RemoteControlResult::toJson() const {
    QJsonObject object{{QStringLiteral("id"), id}, {QStringLiteral("ok"), ok}};
    json::insertOptional(object, QStringLiteral("error"), error);
    json::insertOptional(object, QStringLiteral("selectedSession"), selectedSession);
    json::insertOptional(object, QStringLiteral("readingOn"), readingOn);
    json::insertOptional(object, QStringLiteral("sessions"), sessions,
                         [](const QList<RemoteControlSessionEntry>& entries) {
                             return json::arrayOf(entries, &RemoteControlSessionEntry::toJson);
                         });
    json::insertOptional(object, QStringLiteral("readingContent"), readingContent);
    json::insertOptional(object, QStringLiteral("readingMessageCount"), readingMessageCount,
                         integerValue);
    json::insertOptional(object, QStringLiteral("readingTranscriptRecords"),
                         readingTranscriptRecords, integerValue);
    json::insertOptional(object, QStringLiteral("readingStaleGood"), readingStaleGood);
    json::insertOptional(object, QStringLiteral("readingRenderTick"), readingRenderTick,
                         integerValue);
    json::insertOptional(object, QStringLiteral("readingHasRendered"), readingHasRendered);
    json::insertOptional(object, QStringLiteral("readingLastTickMs"), readingLastTickMs,
                         integerValue);
    return object;
}

RemoteControlResult RemoteControlResult::fromJson(const QJsonObject& object) {
    std::optional<QList<RemoteControlSessionEntry>> sessions;
    if (!object.value(QStringLiteral("sessions")).isNull() &&
        object.contains(QStringLiteral("sessions")))
        sessions = json::list<RemoteControlSessionEntry>(json::array(object, u"sessions"),
                                                         &RemoteControlSessionEntry::fromJson);
    return {json::string(object, u"id"),
            json::boolean(object, u"ok"),
            json::optionalString(object, u"error"),
            json::optionalString(object, u"selectedSession"),
            json::optionalBoolean(object, u"readingOn"),
            sessions,
            json::optionalString(object, u"readingContent"),
            json::optionalInteger(object, u"readingMessageCount"),
            json::optionalInteger(object, u"readingTranscriptRecords"),
            json::optionalBoolean(object, u"readingStaleGood"),
            json::optionalInteger(object, u"readingRenderTick"),
            json::optionalBoolean(object, u"readingHasRendered"),
            json::optionalInteger(object, u"readingLastTickMs")};
}

} // namespace pelicarte
