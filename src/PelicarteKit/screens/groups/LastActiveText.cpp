/*
 * Words a point in time for the user's locale through ICU, either relative to now or as a date
 * with a time. The relative form first reduces the distance to one amount and unit, then lets ICU
 * phrase it. Both fall back to Qt's short format when ICU cannot provide a formatter.
 */
#include "PelicarteKit/screens/groups/LastActiveText.h"

#include <QLocale>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include <cmath>
#include <memory>

namespace pelicarte {

namespace {

icu::Locale userLocale() {
    return icu::Locale(QLocale().name().toUtf8().constData());
}

QString fromIcu(const icu::UnicodeString& text) {
    // Both libraries store UTF-16, so the units are copied without conversion; the length is
    // passed because the buffer need not end in a null.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

struct Offset {
    double amount;
    URelativeDateTimeUnit unit;
};

// The largest unit that fits, counted whole toward zero; days by calendar date.
Offset offsetBetween(const QDateTime& then, const QDateTime& now) {
    const qint64 seconds = now.secsTo(then);
    const qint64 magnitude = std::abs(seconds);
    // Integer division drops the remainder and keeps the sign, negative for the past: 2 h 50 min
    // ago is -10200 s, and -10200 / 3600 gives -2.
    const auto whole = [seconds](qint64 unit) { return static_cast<double>(seconds / unit); };
    if (magnitude < 60)
        return {static_cast<double>(seconds), UDAT_REL_UNIT_SECOND};
    if (magnitude < 3600)
        return {whole(60), UDAT_REL_UNIT_MINUTE};
    if (magnitude < 86400)
        return {whole(3600), UDAT_REL_UNIT_HOUR};
    // From 24 hours on, dates are compared instead of hours: at 00:30 on Wednesday, 23:30 on
    // Monday is 25 hours back but counts as -2 days.
    const qint64 days = now.date().daysTo(then.date());
    if (std::abs(days) < 7)
        return {static_cast<double>(days), UDAT_REL_UNIT_DAY};
    if (std::abs(days) < 30)
        return {static_cast<double>(days / 7), UDAT_REL_UNIT_WEEK};
    if (std::abs(days) < 365)
        return {static_cast<double>(days / 30), UDAT_REL_UNIT_MONTH};
    return {static_cast<double>(days / 365), UDAT_REL_UNIT_YEAR};
}

} // namespace

QString LastActiveText::relative(const QDateTime& then, const QDateTime& now) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::RelativeDateTimeFormatter formatter(userLocale(), nullptr, UDAT_STYLE_LONG,
                                                   UDISPCTX_CAPITALIZATION_NONE, status);
    const Offset offset = offsetBetween(then, now);
    icu::UnicodeString text;
    // ICU calls do nothing once status holds a failure, so one check afterwards covers the
    // constructor too.
    formatter.format(offset.amount, offset.unit, text, status);
    if (U_FAILURE(status))
        return QLocale().toString(then, QLocale::ShortFormat);
    return fromIcu(text);
}

QString LastActiveText::absolute(const QDateTime& then) {
    const std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kShort, userLocale()));
    if (!format)
        return QLocale().toString(then, QLocale::ShortFormat);
    icu::UnicodeString text;
    format->format(static_cast<UDate>(then.toMSecsSinceEpoch()), text);
    return fromIcu(text);
}

} // namespace pelicarte
