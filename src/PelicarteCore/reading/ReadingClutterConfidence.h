#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace pelicarte {

// How sure the fixed rules are that a message is clutter.
enum class ReadingClutterConfidence { high, low };

QString rawValue(ReadingClutterConfidence confidence);
std::optional<ReadingClutterConfidence> readingClutterConfidenceFromRawValue(QStringView raw);

} // namespace pelicarte
