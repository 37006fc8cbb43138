/*
 * Lists the tag colours and maps each to its text and back. The lookup from text walks the list,
 * so a new colour needs both a place there and a case in the switch.
 */
#include "PelicarteCore/model/TagColor.h"

namespace pelicarte {

const QList<TagColor>& allTagColors() {
    static const QList<TagColor> colors{TagColor::red,   TagColor::orange, TagColor::yellow,
                                        TagColor::green, TagColor::blue,   TagColor::purple,
                                        TagColor::gray};
    return colors;
}

QString tagColorText(TagColor color) {
    switch (color) {
    case TagColor::red:
        return QStringLiteral("red");
    case TagColor::orange:
        return QStringLiteral("orange");
    case TagColor::yellow:
        return QStringLiteral("yellow");
    case TagColor::green:
        return QStringLiteral("green");
    case TagColor::blue:
        return QStringLiteral("blue");
    case TagColor::purple:
        return QStringLiteral("purple");
    case TagColor::gray:
        // Gray leaves the switch for the final return, which also catches values outside the enum,
        // so the result is never empty.
        break;
    }
    return QStringLiteral("gray");
}

std::optional<TagColor> tagColorFromText(const QString& text) {
    for (const TagColor color : allTagColors()) {
        if (tagColorText(color) == text)
            return color;
    }
    return std::nullopt;
}

} // namespace pelicarte
