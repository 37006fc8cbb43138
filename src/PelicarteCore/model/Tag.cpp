/*
 * Converts tags to and from JSON and hashes them. The caller picks the date form, and a tag must
 * be read with the form it was written in.
 */
#include "PelicarteCore/model/Tag.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/ValueHash.h"

namespace pelicarte {

QJsonObject Tag::toJson(DateForm form) const {
    return {{QStringLiteral("id"), json::uuidText(id)},
            {QStringLiteral("name"), name},
            {QStringLiteral("color"), tagColorText(color)},
            {QStringLiteral("createdAt"), dateJson(createdAt, form)}};
}

Tag Tag::fromJson(const QJsonObject& object, DateForm form) {
    const QUuid id = json::uuid(object, u"id");
    const QString name = json::string(object, u"name");
    const auto color = tagColorFromText(json::string(object, u"color"));
    // An unknown colour fails the whole tag instead of falling back to the struct's default blue.
    // It is checked before the dereference below.
    if (!color)
        throw json::DecodeError("\"color\": not a tag colour");
    return {id, name, *color, readDate(object, u"createdAt", form)};
}

size_t qHash(const Tag& tag, size_t seed) {
    return ValueHash(seed).add(tag.id).add(tag.name).add(tag.color).add(tag.createdAt).result();
}

} // namespace pelicarte
