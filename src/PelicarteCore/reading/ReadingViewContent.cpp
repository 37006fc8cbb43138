#include "PelicarteCore/reading/ReadingViewContent.h"

#include <array>

namespace pelicarte {

QString ReadingViewContent::kindName() const {
    static const std::array<QString, std::variant_size_v<Value>> names = {
        QStringLiteral("messages"),     QStringLiteral("salvagedRecords"),
        QStringLiteral("rawText"),      QStringLiteral("rawTextAfterParseFailure"),
        QStringLiteral("loading"),      QStringLiteral("unreachable"),
        QStringLiteral("sessionEnded"),
    };
    return names[value.index()];
}

} // namespace pelicarte
