/*
 * Turns session facts into a card's colours and short texts, measuring elapsed time against a
 * current time that the caller passes in. Missing facts give an empty optional, a gray colour or a
 * fallback sentence. Elapsed time is formatted through ICU for the activity label, and through
 * LastActiveText for the disconnected help.
 */
#include "PelicarteKit/screens/waiting/WaitingCardLabels.h"

#include "PelicarteKit/screens/groups/LastActiveText.h"

#include <QLocale>
#include <QStringList>

#include <unicode/locid.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>

#include <memory>

namespace pelicarte {

namespace {

QString icuText(const icu::UnicodeString& text) {
    // ICU and Qt both store UTF-16 units, so the buffer is copied as it is; the length is passed
    // because getBuffer() need not end in a null.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The largest of day, hour and minute, counted whole, in the locale's short width ("5 min").
std::optional<QString> shortInterval(qint64 seconds) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(QLocale().name().toUtf8().constData());
    const icu::MeasureFormat format(locale, UMEASFMT_WIDTH_SHORT, status);
    icu::MeasureUnit* unit = nullptr;
    double amount = 0;
    // Integer division drops the rest: 7199 seconds give 1 hour, and 90000 give 1 day. Under 60
    // seconds it would give 0 minutes, which lastActiveLabel() rules out before calling.
    if (seconds >= 86400) {
        unit = icu::MeasureUnit::createDay(status);
        amount = static_cast<double>(seconds / 86400);
    } else if (seconds >= 3600) {
        unit = icu::MeasureUnit::createHour(status);
        amount = static_cast<double>(seconds / 3600);
    } else {
        unit = icu::MeasureUnit::createMinute(status);
        amount = static_cast<double>(seconds / 60);
    }
    // ICU calls do nothing once status holds a failure, so one check covers the steps above.
    if (U_FAILURE(status) || !unit)
        return std::nullopt;
    // The measure owns the unit.
    const icu::Measure measure(icu::Formattable(amount), unit, status);
    icu::UnicodeString text;
    icu::FieldPosition position;
    format.formatMeasures(&measure, 1, text, position, status);
    if (U_FAILURE(status) || text.isEmpty())
        return std::nullopt;
    return icuText(text);
}

} // namespace

QColor WaitingCardLabels::stateColour(std::optional<AwaitingState> state) {
    if (!state)
        return QColor(0x8E, 0x8E, 0x93);
    switch (*state) {
    case AwaitingState::agentBusy:
        return QColor(0xFF, 0xCC, 0x00);
    case AwaitingState::agentAwaitingDecision:
        return QColor(0xFF, 0x3B, 0x30);
    case AwaitingState::agentReady:
        return QColor(0x34, 0xC7, 0x59);
    case AwaitingState::agentReadyUserTyping:
        return QColor(0xFF, 0x95, 0x00);
    case AwaitingState::shellAfterAgent:
        // Shares the gray of an absent state; with no default case, a compiler can warn when a new
        // state is not handled.
        break;
    }
    return QColor(0x8E, 0x8E, 0x93);
}

std::optional<QString> WaitingCardLabels::folderLabel(const std::optional<QString>& path) {
    if (!path || path->isEmpty())
        return std::nullopt;
    const QStringList parts = path->split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The path held nothing but slashes, so it is shown unchanged.
    if (parts.isEmpty())
        return *path;
    // Empty parts are gone by now, so "/srv//app/" becomes "/srv/app", while
    // "/home/me/projects/app" keeps its last two parts.
    if (parts.size() < 3)
        return QLatin1Char('/') + parts.join(QLatin1Char('/'));
    return QStringLiteral("…/") + parts.mid(parts.size() - 2).join(QLatin1Char('/'));
}

std::optional<QString> WaitingCardLabels::lastActiveLabel(const std::optional<QDateTime>& then,
                                                          const QDateTime& now) {
    if (!then)
        return std::nullopt;
    const qint64 seconds = then->secsTo(now);
    // secsTo() is negative when the activity lies ahead of now, so that case lands here too.
    if (seconds < 60)
        return QStringLiteral("active just now");
    const std::optional<QString> interval = shortInterval(seconds);
    if (!interval)
        return std::nullopt;
    return QStringLiteral("active ") + *interval + QStringLiteral(" ago");
}

QString WaitingCardLabels::disconnectedFavoriteHelp(const std::optional<QDateTime>& lastSeen,
                                                    const QDateTime& now) {
    if (!lastSeen)
        return QStringLiteral("Disconnected. Open reconnects it and resumes the conversation.");
    return QStringLiteral("Disconnected (last active ") + LastActiveText::relative(*lastSeen, now) +
           QStringLiteral("). Open reconnects it and resumes the conversation.");
}

QString WaitingCardLabels::quoteCaption(std::optional<AwaitingState> state) {
    // An empty optional never equals a state, so it gets the "now" caption.
    return state == AwaitingState::agentReady ? QStringLiteral("Last on screen")
                                              : QStringLiteral("On screen now");
}

} // namespace pelicarte
