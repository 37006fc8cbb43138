/*
 * Rewrites telemetry events in two separate stages: one replaces private names and network
 * addresses in their texts, the other cuts an event down to a byte budget. Registered names become
 * needles in one list, and cleaning runs that list over the message, the detail and each context
 * value. Registration has to come before an event is sanitized, since cleaning adds no names
 * itself. Fitting keeps no state: it works on a copy and measures the encoded event again after
 * each cut.
 */
#include "PelicarteCore/telemetry/TelemetrySanitizer.h"

#include "PelicarteCore/diagnostics/DiagnosticsScrub.h"
#include "PelicarteCore/telemetry/TelemetryJson.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace pelicarte {

namespace {

const QString truncationSuffix = QStringLiteral("\u2026(truncated)");
// In UTF-8 bytes. Above this size a halving shortens the text even with the 14-byte suffix added:
// 257 ASCII bytes become 128 + 14 = 142.
constexpr qsizetype halvingThreshold = 256;
constexpr int maxTrimPasses = 64;
constexpr qsizetype lastResortMessageBytes = 1024;

qsizetype utf8Size(const QString& text) {
    return text.toUtf8().size();
}

// A cut in the middle of a character decodes to U+FFFD, so the result stays valid UTF-8.
QString firstBytesTruncated(const QString& text, qsizetype bytes) {
    return QString::fromUtf8(text.toUtf8().left(bytes)) + truncationSuffix;
}

// Repeated halving does not stack suffixes, because the old one lies in the dropped half: 1000
// ASCII bytes give 514, then 271, then 149.
QString halved(const QString& text) {
    return firstBytesTruncated(text, utf8Size(text) / 2);
}

QString cappedToCharacters(const QString& text, int cap) {
    // Characters here are graphemes, each at least one UTF-16 unit long, so a text whose size is
    // within the cap needs no walk.
    if (text.size() <= cap)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int characters = 0;
    while (finder.toNextBoundary() != -1) {
        if (++characters == cap) {
            const qsizetype end = finder.position();
            // A text of exactly cap characters ends at this boundary and comes back whole, without
            // a suffix.
            return end < text.size() ? text.left(end) + truncationSuffix : text;
        }
    }
    return text;
}

// Default options, as the patterns are written; Unicode word boundaries like the original engine.
const QRegularExpression& emailPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(
            R"([A-Za-z0-9._%+\-]+@(\[[0-9A-Fa-f:]+\]|[A-Za-z0-9\-]+(\.[A-Za-z0-9\-]+)+)(:[0-9]{1,5})?)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression& ipv4Pattern() {
    static const QRegularExpression pattern(QStringLiteral(R"(\b(?:[0-9]{1,3}\.){3}[0-9]{1,3}\b)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// One field changed per pass; false when nothing can shrink any more.
bool shrinkOnce(TelemetryEvent& e) {
    if (!e.context.isEmpty()) {
        auto largestValue = e.context.begin();
        for (auto it = e.context.begin(); it != e.context.end(); ++it)
            if (utf8Size(it.value()) > utf8Size(largestValue.value()))
                largestValue = it;
        if (utf8Size(largestValue.value()) > halvingThreshold) {
            largestValue.value() = halved(largestValue.value());
            return true;
        }
        auto largestEntry = e.context.begin();
        for (auto it = e.context.begin(); it != e.context.end(); ++it)
            if (utf8Size(it.key()) + utf8Size(it.value()) >
                utf8Size(largestEntry.key()) + utf8Size(largestEntry.value()))
                largestEntry = it;
        // Reached once no value exceeds the threshold. Key and value count together here, so an
        // entry with a long key can be the first to go.
        e.context.erase(largestEntry);
        return true;
    }
    // The context is empty from here on, which leaves the message as the last text to be cut.
    if (e.technicalDetail && utf8Size(*e.technicalDetail) > halvingThreshold) {
        e.technicalDetail = halved(*e.technicalDetail);
        return true;
    }
    if (utf8Size(e.message) > halvingThreshold) {
        e.message = halved(e.message);
        return true;
    }
    return false;
}

} // namespace

void TelemetrySanitizer::addPlaceholder(const QString& needle, const QString& replacement) {
    if (needle.size() < 3)
        return;
    m_placeholders.append({needle, replacement});
    // Longer needles must be replaced first: if "web" ran before "web-prod", the longer name would
    // no longer match and "-prod" would stay in the text.
    std::stable_sort(m_placeholders.begin(), m_placeholders.end(),
                     [](const Placeholder& a, const Placeholder& b) {
                         return a.needle.size() > b.needle.size();
                     });
}

void TelemetrySanitizer::registerSensitiveIdentity(const QString& hostname,
                                                   const QString& username) {
    registerName(hostname, m_hostPlaceholderIndex, QStringLiteral("server-"));
    registerName(username, m_userPlaceholderIndex, QStringLiteral("user-"));
}

void TelemetrySanitizer::registerSessionName(const QString& name) {
    registerName(name, m_sessionPlaceholderIndex, QStringLiteral("session-"));
}

void TelemetrySanitizer::registerName(const QString& name, QHash<QString, int>& index,
                                      const QString& prefix) {
    if (name.isEmpty())
        return;
    const QString key = name.toLower();
    if (index.contains(key))
        return;
    // The number is used up even when the name is too short for a placeholder.
    const int number = static_cast<int>(index.size()) + 1;
    // Example: "Alpha" gets 1, "alpha" is already known, "db" uses up 2 without a placeholder, and
    // "gamma" becomes number 3.
    index.insert(key, number);
    addPlaceholder(name, prefix + QString::number(number));
}

TelemetryEvent TelemetrySanitizer::sanitized(const TelemetryEvent& event) const {
    TelemetryEvent result = event;
    result.message = cleaned(event.message);
    if (event.technicalDetail)
        result.technicalDetail = cleaned(*event.technicalDetail);
    // Only the values are rewritten; the keys stay as they are.
    for (auto it = result.context.begin(); it != result.context.end(); ++it)
        it.value() = cleaned(it.value());
    return result;
}

QString TelemetrySanitizer::cleaned(const QString& text) const {
    QString result = text;
    for (const Placeholder& placeholder : m_placeholders)
        if (!placeholder.needle.isEmpty())
            result.replace(placeholder.needle, placeholder.replacement, Qt::CaseInsensitive);
    // The cap comes last: cutting earlier could split an address so that its pattern no longer
    // matched the remaining piece.
    result = DiagnosticsScrub::scrub(result);
    result = redactNetworkIdentifiers(result);
    return cappedToCharacters(result, textCap);
}

QString TelemetrySanitizer::redactNetworkIdentifiers(const QString& text) {
    QString result = text;
    if (emailPattern().isValid())
        result.replace(emailPattern(), QStringLiteral("[user]@[host]"));
    if (ipv4Pattern().isValid())
        result.replace(ipv4Pattern(), QStringLiteral("[ip]"));
    return result;
}

TelemetryEvent TelemetrySanitizer::fittedToSingleEventBudget(const TelemetryEvent& event,
                                                             qsizetype maxBytes) {
    if (TelemetryJson::encodedSize(event) <= maxBytes)
        return event;
    TelemetryEvent e = event;
    // The pass limit bounds the work for an event with very many context entries, as each pass
    // removes at most one.
    for (int pass = 0; pass < maxTrimPasses; ++pass) {
        if (TelemetryJson::encodedSize(e) <= maxBytes)
            return e;
        if (!shrinkOnce(e))
            break;
    }
    // The loop measures before it shrinks, so the result of its final pass is still unmeasured
    // here.
    if (TelemetryJson::encodedSize(e) <= maxBytes)
        return e;
    e.context.clear();
    e.technicalDetail.reset();
    e.message = firstBytesTruncated(e.message, lastResortMessageBytes);
    return e;
}

} // namespace pelicarte
