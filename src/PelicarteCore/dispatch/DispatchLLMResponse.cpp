/*
 * Maps the routing model's reply to and from a JSON object, under the same five keys that the
 * router's system prompt asks the model for.
 */
#include "PelicarteCore/dispatch/DispatchLLMResponse.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

QJsonObject DispatchLLMResponse::toJson() const {
    QJsonObject object{{QStringLiteral("cleanedRequest"), cleanedRequest},
                       {QStringLiteral("isNewRequest"), isNewRequest}};
    json::insertOptional(object, QStringLiteral("targetSessionId"), targetSessionId);
    json::insertOptional(object, QStringLiteral("newSessionName"), newSessionName);
    json::insertOptional(object, QStringLiteral("rationale"), rationale);
    return object;
}

// The braces fill the struct by position, so this order must follow its field declarations. A
// json::DecodeError raised here is what parseResponse turns into an empty result.
DispatchLLMResponse DispatchLLMResponse::fromJson(const QJsonObject& object) {
    return {json::string(object, u"cleanedRequest"), json::boolean(object, u"isNewRequest"),
            json::optionalString(object, u"targetSessionId"),
            json::optionalString(object, u"newSessionName"),
            json::optionalString(object, u"rationale")};
}

} // namespace pelicarte
