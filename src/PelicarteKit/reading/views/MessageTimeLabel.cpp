/*
 * Turns a message's time into a short label: the clock time, preceded by as much of the date as
 * its distance from now calls for. The time is first moved into the caller's zone and then
 * relabelled as UTC, because the shared ICU formatters are all fixed to UTC. ReadingTimestamp
 * chooses the kind of day, and the formatters supply the localized words.
 */
#include "PelicarteKit/reading/views/MessageTimeLabel.h"

#include "PelicarteCore/reading/ReadingTimestamp.h"

#include <QLocale>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace pelicarte {

namespace {

icu::Locale labelLocale() {
    return icu::Locale(QLocale().name().toUtf8().constData());
}

// TimeLabelFormatters read wall-clock times given as UTC, so the caller's zone alone decides the
// day.
std::unique_ptr<icu::DateFormat> inUtc(icu::DateFormat* format) {
    // adoptTimeZone() takes ownership of the new zone, so it must not be deleted here.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
    return std::unique_ptr<icu::DateFormat>(format);
}

std::unique_ptr<icu::DateFormat> fromTemplate(const char16_t* skeleton) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(labelLocale(), status));
    // The skeleton names only the wanted fields; ICU picks their order and punctuation for the
    // locale.
    const icu::UnicodeString pattern =
        generator->getBestPattern(icu::UnicodeString(skeleton), status);
    return inUtc(new icu::SimpleDateFormat(pattern, labelLocale(), status));
}

struct TimeLabelFormatters {
    std::unique_ptr<icu::DateFormat> time =
        inUtc(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, labelLocale()));
    std::unique_ptr<icu::DateFormat> weekday = fromTemplate(u"EEE");
    std::unique_ptr<icu::DateFormat> monthDay = fromTemplate(u"MMMd");
    std::unique_ptr<icu::DateFormat> monthDayYear = fromTemplate(u"MMMdyyyy");
};

const TimeLabelFormatters& timeLabelFormatters() {
    // Built on the first call and kept, since making the pattern generators anew for each row
    // would be costly.
    static const TimeLabelFormatters shared;
    return shared;
}

QString formatted(const icu::DateFormat& formatter, const QDateTime& wallClock) {
    icu::UnicodeString text;
    formatter.format(UDate(wallClock.toMSecsSinceEpoch()), text);
    // Both sides hold UTF-16, so the buffer is read in place. The length is passed because
    // getBuffer() does not promise a terminating null.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

std::optional<QString> MessageTimeLabel::timeLabel(const std::optional<QDateTime>& time,
                                                   const QDateTime& now, const QTimeZone& zone) {
    if (!time)
        return std::nullopt;
    const QDateTime local = time->toTimeZone(zone);
    // Same clock reading, different instant: 21:30 UTC in a zone two hours ahead is 23:30 local,
    // stored here as 23:30 UTC and so printed as 23:30.
    const QDateTime wallClock(local.date(), local.time(), QTimeZone::utc());
    const TimeLabelFormatters& shared = timeLabelFormatters();
    const QString clock = formatted(*shared.time, wallClock);
    // The day is judged from the real instant and the zone, not from wallClock, which is a shifted
    // instant.
    switch (ReadingTimestamp::dayContext({*time, now, zone})) {
    case ReadingDayContext::today:
        return clock;
    case ReadingDayContext::yesterday:
        return QStringLiteral("Yesterday ") + clock;
    case ReadingDayContext::weekday:
        return formatted(*shared.weekday, wallClock) + u' ' + clock;
    case ReadingDayContext::date:
        return formatted(*shared.monthDay, wallClock) + u' ' + clock;
    case ReadingDayContext::dateWithYear:
        return formatted(*shared.monthDayYear, wallClock) + u' ' + clock;
    }
    return clock;
}

} // namespace pelicarte
