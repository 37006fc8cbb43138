#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace pelicarte {

// Which kind of label a message's time gets.
enum class ReadingDayContext { today, yesterday, weekday, date, dateWithYear };

QString rawValue(ReadingDayContext context);

namespace ReadingTimestamp {

struct DayQuery {
    QDateTime date; // the message's time
    QDateTime now;
    QTimeZone zone; // the calendar days are compared in this zone
};
ReadingDayContext dayContext(const DayQuery& query);

// Seconds since 2001-01-01 00:00:00 UTC, the reference date of timestamps in keys.
double secondsSinceReferenceDate(const QDateTime& time);

} // namespace ReadingTimestamp

} // namespace pelicarte
