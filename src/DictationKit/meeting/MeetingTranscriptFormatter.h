#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace dictation {

// The pieces of a meeting's markdown transcript. Times are in the given zone and the user's
// locale.
namespace MeetingTranscriptFormatter {

QString sessionHeader(const QDateTime& startedAt, const QTimeZone& timeZone);
QString resumeMarker(const QDateTime& resumedAt, const QTimeZone& timeZone);
// Empty for a text of only whitespace.
QString formatUtterance(const QString& text, const QDateTime& at, const QTimeZone& timeZone);
// Empty for a topic of only whitespace.
QString topicMarker(const QString& topic);
QString cloudOutageMarker(const QDateTime& at, const QTimeZone& timeZone);
QString cloudRecoveredMarker(const QDateTime& at, const QTimeZone& timeZone);

} // namespace MeetingTranscriptFormatter
} // namespace dictation
