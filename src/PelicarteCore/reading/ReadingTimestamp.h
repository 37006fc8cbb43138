#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace pelicarte {

// Which kind of label a message's time gets.
enum class ReadingDayContext { today, yesterday, weekday, date, dateWithYear };

QString rawValue(ReadingDayContext context);

namespace ReadingTimestamp {

// Calendar days of `date` and `now` compared in `zone`.
ReadingDayContext dayContext(const QDateTime& date, const QDateTime& now, const QTimeZone& zone);

// Seconds since 2001-01-01 00:00:00 UTC, the reference date of timestamps in keys.
double secondsSinceReferenceDate(const QDateTime& time);

} // namespace ReadingTimestamp

} // namespace pelicarte
