/*
 * Numbers the messages that share an expansion key and turns each number into a stable row key.
 * rows() compares a fingerprint of the list with the last one and either reuses the stored numbers
 * or counts again. Only the fingerprint and the numbers are kept between calls.
 */
#include "PelicarteKit/reading/views/NumberedRowsCache.h"

#include "PelicarteCore/reading/ReadingTimestamp.h"

#include <QHash>

#include <charconv>

namespace pelicarte {

namespace {

// Shortest form that reads back to the same value, always marked as a double.
QString shortestDouble(double value) {
    // Whole values such as 5 come out as "5" and get ".0"; the test for 'n' leaves "inf" and "nan"
    // alone, and the one for 'e' leaves exponents alone.
    char buffer[64];
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

QList<NumberedRow> NumberedRowsCache::rows(const QList<ReadingMessage>& messages) {
    const QString key = numberedRowsCacheKey(messages);
    // A new cache has an empty key, which no list produces, so the first call always numbers. The
    // size check keeps the indexing below in range.
    if (key != m_key || m_occurrences.size() != messages.size()) {
        const QList<NumberedRow> numbered = numberedByExpansionKey(messages);
        m_key = key;
        m_occurrences.clear();
        for (const NumberedRow& row : numbered)
            m_occurrences.append(row.occurrence);
        return numbered;
    }
    QList<NumberedRow> result;
    result.reserve(messages.size());
    for (qsizetype at = 0; at < messages.size(); ++at)
        result.append(NumberedRow{messages[at], m_occurrences[at]});
    return result;
}

QString NumberedRowsCache::numberedRowsCacheKey(const QList<ReadingMessage>& messages) {
    qsizetype textBytes = 0;
    qsizetype reasoningBytes = 0;
    qsizetype tools = 0;
    qsizetype images = 0;
    for (const ReadingMessage& message : messages) {
        textBytes += message.text.toUtf8().size();
        for (const QString& step : message.reasoning)
            reasoningBytes += step.toUtf8().size();
        tools += message.toolActivity.size();
        images += message.images.size();
    }
    const bool hasLast = !messages.isEmpty();
    // -1.0 stands for an empty list or a last message without a time.
    const double lastTime =
        hasLast && messages.last().timestamp
            ? ReadingTimestamp::secondsSinceReferenceDate(*messages.last().timestamp)
            : -1.0;
    QStringList parts{
        QString::number(messages.size()), QString::number(hasLast ? messages.last().id : -1),
        QString::number(textBytes), QString::number(reasoningBytes), shortestDouble(lastTime)};
    // An empty list gives "0|-1|0|0|-1.0"; the two extra counts appear together or not at all.
    if (tools > 0 || images > 0)
        parts << QString::number(tools) << QString::number(images);
    return parts.join(u'|');
}

QList<NumberedRow>
NumberedRowsCache::numberedByExpansionKey(const QList<ReadingMessage>& messages) {
    QHash<QString, qsizetype> seen;
    QList<NumberedRow> result;
    result.reserve(messages.size());
    // A missing key starts at 0 and is raised after use, so keys A, B, A get the numbers 0, 0, 1.
    for (const ReadingMessage& message : messages)
        result.append(NumberedRow{message, seen[message.expansionKey()]++});
    return result;
}

// The multiplication wraps modulo 2^64 by design of the hash. Bytes pass through quint8 first, as
// a signed char above 0x7f would otherwise extend its sign into the upper bits. The hex form is
// not padded with zeros.
QString NumberedRowsCache::stableKeyHash(const QString& text) {
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char byte : text.toUtf8()) {
        hash ^= quint64(quint8(byte));
        hash *= 0x100000001b3ULL;
    }
    return QString::number(hash, 16);
}

// The number after '#' keeps messages with equal expansion keys apart, as in "…#0" and "…#1".
QString NumberedRowsCache::rowKey(const NumberedRow& row) {
    return stableKeyHash(row.message.expansionKey()) + u'#' + QString::number(row.occurrence);
}

} // namespace pelicarte
