/*
 * Extracts telemetry events from marked log lines and keeps the time watermark that separates new
 * lines from those already read. bridgeEvents parses each line's leading time, skips what is not
 * newer than the given watermark, then splits the text after the marker into type, category and
 * optional JSON. The newest time it returns is of the kind storeWatermark saves and
 * storedWatermark reads back.
 */
#include "PelicarteCore/telemetry/TelemetryLogBridge.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/telemetry/TelemetryTuning.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace pelicarte::TelemetryLogBridge {

namespace {

std::optional<QDateTime> parseIso(const QString& text, bool withFraction) {
    static const QRegularExpression fractional(
        QStringLiteral(R"(^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)\.(\d+)(Z|[+-]\d\d:\d\d)$)"));
    // The empty seventh group keeps the zone at capture 8 in both patterns.
    static const QRegularExpression plain(
        QStringLiteral(R"(^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)()(Z|[+-]\d\d:\d\d)$)"));
    const auto match = (withFraction ? fractional : plain).match(text);
    if (!match.hasMatch())
        return std::nullopt;
    auto field = [&](int i) { return match.captured(i).toInt(); };
    // Cut or padded to milliseconds, never rounded: ".5" gives 500 and ".1234567" gives 123.
    const int millis = match.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QDate date(field(1), field(2), field(3));
    const QTime time(field(4), field(5), field(6), withFraction ? millis : 0);
    // The patterns check only digit counts, so a month 13 or an hour 25 is rejected here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QString zone = match.captured(8);
    int offsetSeconds = 0;
    if (zone != QLatin1String("Z")) {
        offsetSeconds = (zone.mid(1, 2).toInt() * 3600 + zone.mid(4, 2).toInt() * 60) *
                        (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    // Subtracting the offset turns local time into UTC: 12:00 at "+02:00" has an offset of 7200
    // seconds and becomes 10:00.
    return QDateTime(date, time, QTimeZone::utc()).addSecs(-offsetSeconds);
}

TelemetryContext contextFrom(const QString& jsonText) {
    if (jsonText.isEmpty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(jsonText.toUtf8());
    if (document.isObject()) {
        TelemetryContext context;
        const QJsonObject object = document.object();
        // The context holds text only, so a single value of another type discards the partly
        // filled map and keeps the whole JSON under "raw", as does text that is no JSON object.
        bool allText = true;
        for (auto it = object.begin(); it != object.end() && allText; ++it) {
            allText = it.value().isString();
            context.insert(it.key(), it.value().toString());
        }
        if (allText)
            return context;
    }
    return {{QStringLiteral("raw"), jsonText}};
}

} // namespace

std::optional<QDateTime> parseLogTime(const QString& text) {
    if (auto time = parseIso(text, true))
        return time;
    return parseIso(text, false);
}

Parsed bridgeEvents(const QString& logText, const std::optional<QDateTime>& newerThan) {
    const QString marker = QString::fromLatin1(TelemetryTuning::logBridgePrefix);
    Parsed parsed;
    for (const QString& line : logText.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype markerAt = line.indexOf(marker);
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        if (markerAt < 0 || space < 0)
            continue;
        const auto time = parseLogTime(line.left(space));
        // A line at exactly the watermark counts as already read.
        if (!time || (newerThan && *time <= *newerThan))
            continue;
        // Updated before the fields are checked, so a marked line with a valid time moves the
        // watermark on even if it yields no event.
        if (!parsed.newestTimestamp || *time > *parsed.newestTimestamp)
            parsed.newestTimestamp = time;
        const QString rest = line.mid(markerAt + marker.size());
        const qsizetype first = rest.indexOf(QLatin1Char('|'));
        if (first < 0)
            continue;
        // Only the first two bars separate fields; later ones stay in the JSON. In
        // "a|b|{"k":"x|y"}" the type is "a", the category "b" and the rest is the payload.
        const qsizetype second = rest.indexOf(QLatin1Char('|'), first + 1);
        const QString type = rest.left(first);
        const QString category =
            second < 0 ? rest.mid(first + 1) : rest.mid(first + 1, second - first - 1);
        if (type.isEmpty() || category.isEmpty())
            continue;
        const QString jsonText = second < 0 ? QString() : rest.mid(second + 1);
        parsed.events.append({type, category, rest, std::nullopt, QStringLiteral("log_bridge"),
                              contextFrom(jsonText), *time});
    }
    return parsed;
}

const QSet<QString>& acceptedEventTypes() {
    static const QSet<QString> types = [] {
        QSet<QString> result;
        // Relies on the enumerators running from 0 to appLaunch without gaps; one added after
        // appLaunch would not be accepted.
        for (int i = 0; i <= static_cast<int>(TelemetryEvent::EventType::appLaunch); ++i)
            result.insert(TelemetryEvent::rawValue(static_cast<TelemetryEvent::EventType>(i)));
        for (const char* fleetType : {"roster_stale", "wake_refresh_failed", "auto_resume_outcome"})
            result.insert(QString::fromLatin1(fleetType));
        return result;
    }();
    return types;
}

std::optional<QDateTime> storedWatermark(const QSettings& defaults, const QString& key) {
    if (!defaults.contains(key))
        return std::nullopt;
    bool ok = false;
    const double seconds = defaults.value(key).toDouble(&ok);
    // A stored value that is not a number reads as reference second 0, whereas a missing key gives
    // no watermark, which bridgeEvents takes as no lower bound.
    return json::dateFromReferenceSeconds(ok ? seconds : 0);
}

void storeWatermark(QSettings& defaults, const QString& key, const QDateTime& time) {
    defaults.setValue(key, json::referenceSeconds(time));
}

} // namespace pelicarte::TelemetryLogBridge
