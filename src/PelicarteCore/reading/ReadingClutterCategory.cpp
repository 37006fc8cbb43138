#include "PelicarteCore/reading/ReadingClutterCategory.h"

#include <array>

namespace pelicarte {

namespace {

constexpr std::array<ReadingClutterCategory, 4> clutterCategories{
    ReadingClutterCategory::processMarker, ReadingClutterCategory::codeReview,
    ReadingClutterCategory::qaEvidence, ReadingClutterCategory::toolDump};

} // namespace

QString rawValue(ReadingClutterCategory category) {
    switch (category) {
    case ReadingClutterCategory::processMarker:
        return QStringLiteral("processMarker");
    case ReadingClutterCategory::codeReview:
        return QStringLiteral("codeReview");
    case ReadingClutterCategory::qaEvidence:
        return QStringLiteral("qaEvidence");
    case ReadingClutterCategory::toolDump:
        return QStringLiteral("toolDump");
    }
    return {};
}

std::optional<ReadingClutterCategory> readingClutterCategoryFromRawValue(QStringView raw) {
    for (const ReadingClutterCategory category : clutterCategories) {
        if (raw == rawValue(category))
            return category;
    }
    return std::nullopt;
}

} // namespace pelicarte
