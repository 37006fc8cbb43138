#include "PelicarteCore/reading/ReadingClutterConfidence.h"

namespace pelicarte {

QString rawValue(ReadingClutterConfidence confidence) {
    return confidence == ReadingClutterConfidence::high ? QStringLiteral("high")
                                                        : QStringLiteral("low");
}

std::optional<ReadingClutterConfidence> readingClutterConfidenceFromRawValue(QStringView raw) {
    if (raw == u"high")
        return ReadingClutterConfidence::high;
    if (raw == u"low")
        return ReadingClutterConfidence::low;
    return std::nullopt;
}

} // namespace pelicarte
