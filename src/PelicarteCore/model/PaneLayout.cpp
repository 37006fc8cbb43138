/*
 * Converts a pane's frame to and from JSON and hashes it; all three functions cover the same five
 * fields, so a new field has to be added to each.
 */
#include "PelicarteCore/model/PaneLayout.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/ValueHash.h"

namespace pelicarte {

QJsonObject PaneLayout::toJson() const {
    return {{QStringLiteral("x"), x},
            {QStringLiteral("y"), y},
            {QStringLiteral("width"), width},
            {QStringLiteral("height"), height},
            {QStringLiteral("zOrder"), zOrder}};
}

PaneLayout PaneLayout::fromJson(const QJsonObject& object) {
    // Matched to the fields by position: four doubles in a row would swap without a compile error.
    return {json::number(object, u"x"), json::number(object, u"y"), json::number(object, u"width"),
            json::number(object, u"height"), json::integer(object, u"zOrder")};
}

size_t qHash(const PaneLayout& layout, size_t seed) {
    return ValueHash(seed)
        .add(layout.x)
        .add(layout.y)
        .add(layout.width)
        .add(layout.height)
        .add(layout.zOrder)
        .result();
}

} // namespace pelicarte
