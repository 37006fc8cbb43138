/*
 * Converts a response envelope to and from JSON, leaving the payload inside "result" to
 * LiveDebugResult. Errors thrown while decoding the payload pass through to the caller.
 */
#include "PelicarteCore/services/LiveDebugResponse.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

QJsonObject LiveDebugResponse::toJson() const {
    QJsonObject object{{QStringLiteral("v"), v},
                       {QStringLiteral("session"), session},
                       {QStringLiteral("id"), id},
                       {QStringLiteral("ok"), ok},
                       {QStringLiteral("query"), query}};
    json::insertOptional(object, QStringLiteral("result"), result,
                         [](const LiveDebugResult& value) { return value.toJson(); });
    json::insertOptional(object, QStringLiteral("error"), error);
    return object;
}

// ok, result and error are decoded independently of one another. Their pairing is set up where the
// response is built, in the responder, and is not compared here.
LiveDebugResponse LiveDebugResponse::fromJson(const QJsonObject& object) {
    const auto result = json::optionalObject(object, u"result");
    return {json::integer(object, u"v"),
            json::string(object, u"session"),
            json::string(object, u"id"),
            json::boolean(object, u"ok"),
            json::string(object, u"query"),
            result ? std::optional(LiveDebugResult::fromJson(*result)) : std::nullopt,
            json::optionalString(object, u"error")};
}

} // namespace pelicarte
