/*
 * Builds the file names of a meeting: the transcript's name from a moment in a zone, and the audio
 * name from a transcript name so the two share a stem.
 */
#include "DictationKit/meeting/MeetingFilenameGenerator.h"

namespace dictation::MeetingFilenameGenerator {

QString defaultTranscriptFilename(const QDateTime& date, const QTimeZone& calendar) {
    const QDateTime local = date.toTimeZone(calendar);
    const QDate day = local.date();
    const QTime time = local.time();
    // 5 March 2024, 14:07:09 local gives "240305_140709_meeting-dictation.md"; zero padding keeps
    // names within a century in time order.
    return QString::asprintf("%02d%02d%02d_%02d%02d%02d_meeting-dictation.md", day.year() % 100,
                             day.month(), day.day(), time.hour(), time.minute(), time.second());
}

QString audioFilename(const QString& transcriptFilename) {
    const qsizetype dot = transcriptFilename.lastIndexOf(u'.');
    QString stem = dot < 0 ? transcriptFilename : transcriptFilename.first(dot);
    // Both suffixes are 18 characters long, hence the fixed count; "notes.md" has neither and
    // becomes "notes-audio.wav".
    if (stem.endsWith(u"-meeting-dictation"))
        stem.replace(stem.size() - 18, 18, QStringLiteral("-meeting-audio"));
    else if (stem.endsWith(u"_meeting-dictation"))
        stem.replace(stem.size() - 18, 18, QStringLiteral("_meeting-audio"));
    else
        stem += u"-audio";
    return stem + QStringLiteral(".wav");
}

} // namespace dictation::MeetingFilenameGenerator
