/*
 * Sorts a message's time by calendar day for its label and turns times into seconds for keys, with
 * no state kept.
 */
#include "PelicarteCore/reading/ReadingTimestamp.h"

namespace pelicarte {

QString rawValue(ReadingDayContext context) {
    switch (context) {
    case ReadingDayContext::today:
        return QStringLiteral("today");
    case ReadingDayContext::yesterday:
        return QStringLiteral("yesterday");
    case ReadingDayContext::weekday:
        return QStringLiteral("weekday");
    case ReadingDayContext::date:
        return QStringLiteral("date");
    case ReadingDayContext::dateWithYear:
        break;
    }
    return QStringLiteral("dateWithYear");
}

namespace ReadingTimestamp {

ReadingDayContext dayContext(const DayQuery& query) {
    const QDate day = query.date.toTimeZone(query.zone).date();
    const QDate today = query.now.toTimeZone(query.zone).date();
    if (day == today)
        return ReadingDayContext::today;
    if (today.addDays(-1) == day)
        return ReadingDayContext::yesterday;
    // Tested after yesterday and before weekday: on 1 January, 31 December is still yesterday,
    // while on 2 January, 30 December gets its year although it is three days back.
    if (day.year() != today.year())
        return ReadingDayContext::dateWithYear;
    const qint64 daysBack = day.daysTo(today);
    // A day still to come gives a negative count and so gets the plain date.
    return daysBack >= 2 && daysBack <= 6 ? ReadingDayContext::weekday : ReadingDayContext::date;
}

double secondsSinceReferenceDate(const QDateTime& time) {
    constexpr qint64 referenceMSecsSinceEpoch = 978307200000;
    return double(time.toMSecsSinceEpoch() - referenceMSecsSinceEpoch) / 1000.0;
}

} // namespace ReadingTimestamp

} // namespace pelicarte
