#pragma once

#include <QString>

namespace dictation {

// Meeting transcript markdown back to plain speech, and the recent part a summary is made of.
namespace MeetingTranscriptStripper {

inline constexpr int maxCharsToSummarize = 6000;

// Drops headings, the start line, time-stamp lines and marker lines; joins the rest with spaces.
QString strip(const QString& transcript);
// The last maxChars characters at most, starting after a word boundary.
QString capForSummary(const QString& text, qsizetype maxChars);

} // namespace MeetingTranscriptStripper
} // namespace dictation
