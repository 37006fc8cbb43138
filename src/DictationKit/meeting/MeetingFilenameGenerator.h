#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace dictation {

namespace MeetingFilenameGenerator {

// "yyMMdd_HHmmss_meeting-dictation.md" of the moment in the zone.
QString defaultTranscriptFilename(const QDateTime& date, const QTimeZone& calendar);
// The audio backup's name beside a transcript name.
QString audioFilename(const QString& transcriptFilename);

} // namespace MeetingFilenameGenerator
} // namespace dictation
