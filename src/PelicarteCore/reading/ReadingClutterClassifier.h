#pragma once

#include "PelicarteCore/reading/ReadingClutterLabel.h"
#include "PelicarteCore/reading/ReadingMessage.h"

#include <QStringList>

#include <optional>

// Fixed text rules that tell skippable clutter (workflow markers, review reports, QA evidence,
// tool output) from a message a reader should see. Pure: the same message gets the same label.
namespace pelicarte::ReadingClutterClassifier {

ReadingClutterLabel classify(const ReadingMessage& message);

// The rules' tests over a message's lines (trimmed of spaces and tabs).
// A line ending in "?" of at most 240 characters, outside fences and quotes.
bool asksTheUserAQuestion(const QStringList& lines);
bool hasSubstantiveProse(const QStringList& lines);
bool toolDumpDominates(const QStringList& lines);
bool toolDumpPartial(const QStringList& lines);
// 0 for a short message that reports a clean pass; nothing otherwise.
std::optional<qint64> reviewVerdictItemCount(const QStringList& lines);
// The data rows of the first findings table; nothing when there is none.
std::optional<qint64> findingsTableRowCount(const QStringList& lines);

} // namespace pelicarte::ReadingClutterClassifier
