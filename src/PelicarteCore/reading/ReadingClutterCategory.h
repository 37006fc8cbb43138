#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace pelicarte {

// What kind of skippable text a message is.
enum class ReadingClutterCategory { processMarker, codeReview, qaEvidence, toolDump };

QString rawValue(ReadingClutterCategory category);
std::optional<ReadingClutterCategory> readingClutterCategoryFromRawValue(QStringView raw);

} // namespace pelicarte
