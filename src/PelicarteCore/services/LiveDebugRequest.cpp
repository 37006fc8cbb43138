/*
 * Converts a support request and its optional arguments to and from JSON. Decoding checks the
 * shape of the fields but not whether the query name is known; that is left to the responder.
 */
#include "PelicarteCore/services/LiveDebugRequest.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

QJsonObject LiveDebugArgs::toJson() const {
    QJsonObject object;
    json::insertOptional(object, QStringLiteral("maxBytes"), maxBytes,
                         [](qint64 value) { return QJsonValue(value); });
    return object;
}

// maxBytes is taken as sent, with no range applied here; the responder clamps it when it answers.
LiveDebugArgs LiveDebugArgs::fromJson(const QJsonObject& object) {
    return {json::optionalInteger(object, u"maxBytes")};
}

QJsonObject LiveDebugRequest::toJson() const {
    QJsonObject object{{QStringLiteral("v"), v},
                       {QStringLiteral("session"), session},
                       {QStringLiteral("id"), id},
                       {QStringLiteral("query"), query}};
    json::insertOptional(object, QStringLiteral("args"), args,
                         [](const LiveDebugArgs& value) { return value.toJson(); });
    return object;
}

LiveDebugRequest LiveDebugRequest::fromJson(const QJsonObject& object) {
    const auto args = json::optionalObject(object, u"args");
    // The values are matched to the struct's members by position, so this order must follow the
    // declaration in the header.
    return {json::integer(object, u"v"), json::string(object, u"session"),
            json::string(object, u"id"), json::string(object, u"query"),
            args ? std::optional(LiveDebugArgs::fromJson(*args)) : std::nullopt};
}

} // namespace pelicarte
