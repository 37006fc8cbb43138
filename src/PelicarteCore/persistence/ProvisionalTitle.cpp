/*
 * Writes a proposed title to JSON and reads it back under the same three keys.
 */
#include "PelicarteCore/persistence/ProvisionalTitle.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

QJsonObject ProvisionalTitle::toJson() const {
    return {{QStringLiteral("sessionId"), sessionId},
            {QStringLiteral("title"), title},
            {QStringLiteral("generatedAt"), json::isoDateText(generatedAt)}};
}

ProvisionalTitle ProvisionalTitle::fromJson(const QJsonObject& object) {
    // Filled by position: sessionId must come before title, as in the struct.
    return {json::string(object, u"sessionId"), json::string(object, u"title"),
            json::isoDate(object, u"generatedAt")};
}

} // namespace pelicarte
