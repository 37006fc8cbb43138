/*
 * Produces the text blocks that MeetingRecorder appends to a transcript. MeetingTranscriptStripper
 * later tells them from speech by their line shapes: a leading "#" or "Started ", a bracketed time
 * alone on its line, or underscores at both ends. A change of shape here needs the matching change
 * there.
 */
#include "DictationKit/meeting/MeetingTranscriptFormatter.h"

#include "DictationKit/text/TextTrimming.h"

#include <QLocale>

namespace dictation::MeetingTranscriptFormatter {
namespace {

// "zzz" stands for the zone's abbreviation at that moment.
QString formatted(const QDateTime& moment, const QTimeZone& timeZone, QString pattern) {
    const QDateTime local = moment.toTimeZone(timeZone);
    // Qt would read "zzz" as milliseconds, so it is replaced before formatting. The quotes make
    // the abbreviation literal; otherwise the A in "EAT" would be taken for an AM/PM marker.
    pattern.replace(QStringLiteral("zzz"),
                    QStringLiteral("'%1'").arg(timeZone.abbreviation(moment)));
    return QLocale::system().toString(local, pattern);
}

QString clock(const QDateTime& moment, const QTimeZone& timeZone) {
    return formatted(moment, timeZone, QStringLiteral("HH:mm:ss"));
}

} // namespace

QString sessionHeader(const QDateTime& startedAt, const QTimeZone& timeZone) {
    return QStringLiteral("# Meeting transcript\n\nStarted ") +
           formatted(startedAt, timeZone, QStringLiteral("yyyy-MM-dd HH:mm:ss zzz")) +
           QStringLiteral("\n\n");
}

QString resumeMarker(const QDateTime& resumedAt, const QTimeZone& timeZone) {
    return QStringLiteral("\n_\u2014 resumed at ") + clock(resumedAt, timeZone) +
           QStringLiteral(" after Norvanta Vesk restarted \u2014_\n\n");
}

// The time gets its own line so that the stripper can drop it and keep the words below. The empty
// result tells appendUtterance to write nothing.
QString formatUtterance(const QString& text, const QDateTime& at, const QTimeZone& timeZone) {
    const QString trimmed = TextTrimming::trimSpacesAndLineBreaks(text);
    if (trimmed.isEmpty())
        return {};
    return QChar(u'[') + clock(at, timeZone) + QStringLiteral("]\n") + trimmed +
           QStringLiteral("\n\n");
}

// The topic should be a single line, as MeetingTopicFormatter::clean makes it, because the
// underscores must begin and end the same line to be recognised as a marker.
QString topicMarker(const QString& topic) {
    const QString trimmed = TextTrimming::trimSpacesAndLineBreaks(topic);
    if (trimmed.isEmpty())
        return {};
    return QStringLiteral("\n_\U0001F4CC Auto-detected topic: ") + trimmed +
           QStringLiteral("_\n\n");
}

QString cloudOutageMarker(const QDateTime& at, const QTimeZone& timeZone) {
    return QStringLiteral("\n_\u26A0\uFE0F [") + clock(at, timeZone) +
           QStringLiteral("] cloud transcription unavailable \u2014 audio still being recorded; "
                          "this gap is in the .wav backup_\n\n");
}

QString cloudRecoveredMarker(const QDateTime& at, const QTimeZone& timeZone) {
    return QStringLiteral("\n_\u2705 [") + clock(at, timeZone) +
           QStringLiteral("] cloud transcription resumed_\n\n");
}

} // namespace dictation::MeetingTranscriptFormatter
