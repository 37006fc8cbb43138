/*
 * Builds one-line event records for the diagnostic log. The type becomes its raw word, the context
 * becomes JSON in a fixed key order, and both are joined with the category by bars. Equal contexts
 * therefore give equal text, and a line feed or carriage return inside a context value is escaped
 * and cannot split the record.
 */
#include "PelicarteCore/diagnostics/TelemetryEvents.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"

#include <algorithm>

namespace pelicarte::TelemetryEvents {

namespace {

QString jsonString(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    // Goes by UTF-16 units; both halves of a surrogate pair reach the default branch and are
    // copied unchanged.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

QString lineOf(const QString& type, const QString& category, const TelemetryContext& context) {
    // The JSON stands last and may itself contain bars, which jsonString does not escape.
    return QStringLiteral("PLT-EVENT|") + type + u'|' + category + u'|' + compactJSON(context);
}

} // namespace

QString line(FleetEventType type, const QString& category, const TelemetryContext& context) {
    return lineOf(rawValue(type), category, context);
}

QString line(TelemetryEvent::EventType type, const QString& category,
             const TelemetryContext& context) {
    return lineOf(TelemetryEvent::rawValue(type), category, context);
}

QString compactJSON(const TelemetryContext& context) {
    // UTF-8 byte order is code-point order; QMap's UTF-16 order differs above U+FFFF.
    QStringList keys = context.keys();
    // U+FF01 sorts before U+1F600 here, whereas in UTF-16 the surrogate 0xD83D would come first.
    std::sort(keys.begin(), keys.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    QStringList pairs;
    for (const QString& key : keys)
        pairs << jsonString(key) + u':' + jsonString(context.value(key));
    return u'{' + pairs.join(u',') + u'}';
}

void emitLine(FleetEventType type, const QString& category, const TelemetryContext& context,
              DiagnosticLog& log) {
    log.warning(category, line(type, category, context));
}

} // namespace pelicarte::TelemetryEvents
