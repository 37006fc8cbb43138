/*
 * Builds telemetry events and converts them to and from JSON. One table of words, indexed by the
 * enum's numeric value, serves both directions of the type conversion. The JSON reader takes the
 * type as plain text without looking it up in that table.
 */
#include "PelicarteCore/diagnostics/TelemetryEvent.h"

#include "PelicarteCore/json/JsonCoding.h"

#include <array>

namespace pelicarte {

namespace {

// The words must stand in the enum's order: signInFailure has the value 7 and finds
// "sign_in_failure" at index 7. A new type needs its word at the matching position and a larger
// array size.
constexpr std::array<const char*, 9> rawValues{
    "connect_attempt",         "connect_failure",  "crash_marker",
    "reconnect_gave_up",       "reading_fallback", "reading_dismissal",
    "reading_session_summary", "sign_in_failure",  "app_launch",
};

} // namespace

TelemetryEvent TelemetryEvent::make(EventType type, const QString& category, const QString& message,
                                    const std::optional<QString>& technicalDetail,
                                    const QString& surface, const TelemetryContext& context,
                                    const QDateTime& occurredAt) {
    // The values fill the fields by position. Several are plain strings, so two swapped ones would
    // still compile.
    return {rawValue(type), category, message, technicalDetail, surface, context, occurredAt};
}

QString TelemetryEvent::rawValue(EventType type) {
    // at() throws for a type that has no word in the table.
    return QString::fromLatin1(rawValues.at(static_cast<size_t>(type)));
}

// The match is exact, including case; an unknown word gives no type.
std::optional<TelemetryEvent::EventType>
TelemetryEvent::eventTypeFromRawValue(const QString& text) {
    for (size_t i = 0; i < rawValues.size(); ++i)
        if (text == QLatin1String(rawValues[i]))
            return static_cast<EventType>(i);
    return std::nullopt;
}

QJsonObject TelemetryEvent::toJson() const {
    QJsonObject contextObject;
    for (auto it = context.begin(); it != context.end(); ++it)
        contextObject.insert(it.key(), it.value());
    QJsonObject object{
        {QStringLiteral("event_type"), eventType},
        {QStringLiteral("category"), category},
        {QStringLiteral("message"), message},
        {QStringLiteral("surface"), surface},
        {QStringLiteral("context"), contextObject},
        {QStringLiteral("occurred_at"), json::isoDateText(occurredAt)},
    };
    json::insertOptional(object, QStringLiteral("technical_detail"), technicalDetail);
    return object;
}

TelemetryEvent TelemetryEvent::fromJson(const QJsonObject& object) {
    TelemetryContext context;
    const QJsonObject contextObject = json::object(object, u"context");
    // One value of another type rejects the whole event; toString() alone would turn a number such
    // as 3 into an empty text.
    for (auto it = contextObject.begin(); it != contextObject.end(); ++it) {
        if (!it.value().isString())
            throw json::DecodeError("telemetry context value is not a string: " +
                                    it.key().toStdString());
        context.insert(it.key(), it.value().toString());
    }
    return {json::string(object, u"event_type"),  json::string(object, u"category"),
            json::string(object, u"message"),     json::optionalString(object, u"technical_detail"),
            json::string(object, u"surface"),     context,
            json::isoDate(object, u"occurred_at")};
}

} // namespace pelicarte
