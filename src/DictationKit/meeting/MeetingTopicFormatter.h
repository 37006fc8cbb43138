#pragma once

#include <QString>

#include <optional>

namespace dictation {

// The topic model's answer as a one-line topic of bounded length.
namespace MeetingTopicFormatter {

inline constexpr int maxLength = 80;

// Nothing when no usable text is left.
std::optional<QString> clean(const QString& answer);
// One matching pair of surrounding quotes removed.
QString stripSurroundingQuotes(const QString& text);

} // namespace MeetingTopicFormatter
} // namespace dictation
