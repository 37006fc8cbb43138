#include "PelicarteCore/model/CannedPrompt.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/ValueHash.h"

namespace pelicarte {

QJsonObject CannedPrompt::toJson(DateForm form) const {
    return {{QStringLiteral("id"), json::uuidText(id)},
            {QStringLiteral("label"), label},
            {QStringLiteral("body"), body},
            {QStringLiteral("createdAt"), dateJson(createdAt, form)}};
}

CannedPrompt CannedPrompt::fromJson(const QJsonObject& object, DateForm form) {
    return {json::uuid(object, u"id"), json::string(object, u"label"),
            json::string(object, u"body"), readDate(object, u"createdAt", form)};
}

size_t qHash(const CannedPrompt& prompt, size_t seed) {
    return ValueHash(seed)
        .add(prompt.id)
        .add(prompt.label)
        .add(prompt.body)
        .add(prompt.createdAt)
        .result();
}

} // namespace pelicarte
