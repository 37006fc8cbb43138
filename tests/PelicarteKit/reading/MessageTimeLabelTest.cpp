/*
 * Checks how a message's time is worded against a given present moment and time zone: the time
 * alone for today, then "Yesterday", a weekday, a date, and a date with its year. Passing the
 * present in keeps the results independent of the clock.
 */
#include "PelicarteKit/reading/views/MessageTimeLabel.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

TEST(MessageTimeLabelTest, GrowsOnlyAsFarAsTheDayNeeds) {
    // Month names, day names and the 12-hour clock come from the default locale, so it is fixed
    // before any label is made.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QTimeZone zone("Europe/Berlin");
    const auto at = [&](int y, int m, int d, int h, int min) {
        return QDateTime(QDate(y, m, d), QTime(h, min), zone);
    };
    const QDateTime afterMidnight = at(2026, 3, 10, 0, 1);
    // The day before New Year is still "Yesterday", but two days before it the year is already
    // written, though a weekday would do within one year.
    const QDateTime newYear = at(2026, 1, 1, 10, 0);
    const struct {
        QDateTime time;
        QDateTime now;
        QString expected;
    } cases[] = {
        {at(2026, 3, 10, 0, 0), afterMidnight, QStringLiteral("12:00 AM")},
        {at(2026, 3, 9, 23, 59), afterMidnight, QStringLiteral("Yesterday 11:59 PM")},
        {at(2026, 3, 4, 8, 0), afterMidnight, QStringLiteral("Wed 8:00 AM")},
        {at(2026, 3, 3, 23, 0), afterMidnight, QStringLiteral("Mar 3 11:00 PM")},
        {at(2025, 12, 31, 23, 0), newYear, QStringLiteral("Yesterday 11:00 PM")},
        {at(2025, 12, 30, 23, 0), newYear, QStringLiteral("Dec 30, 2025 11:00 PM")},
        {at(2026, 5, 1, 9, 30), afterMidnight, QStringLiteral("May 1 9:30 AM")},
        // The day is the reader's: 23:30 UTC is already the next day in Berlin.
        {QDateTime(QDate(2026, 3, 9), QTime(23, 30), QTimeZone::utc()), afterMidnight,
         QStringLiteral("12:30 AM")},
    };
    // Seen from Tuesday, March 10, six days back is still "Wed", while seven days back is dated,
    // as its weekday would be today's own. A later day, May 1, is dated too.
    for (const auto& c : cases) {
        // ICU puts a narrow no-break space before the day period.
        const QString label = MessageTimeLabel::timeLabel(c.time, c.now, zone)
                                  .value_or(QString())
                                  .replace(QChar(0x202F), u' ');
        EXPECT_EQ(label, c.expected) << c.time.toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(MessageTimeLabel::timeLabel(std::nullopt, afterMidnight, zone), std::nullopt);
}

} // namespace
} // namespace pelicarte
