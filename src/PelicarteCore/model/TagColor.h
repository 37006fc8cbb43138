#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace pelicarte {

// The seven tag colours, in the order the colour picker offers them.
enum class TagColor { red, orange, yellow, green, blue, purple, gray };

const QList<TagColor>& allTagColors();
QString tagColorText(TagColor color);
// Nothing for any other text.
std::optional<TagColor> tagColorFromText(const QString& text);

inline size_t qHash(TagColor color, size_t seed = 0) {
    return ::qHash(static_cast<int>(color), seed);
}

} // namespace pelicarte
