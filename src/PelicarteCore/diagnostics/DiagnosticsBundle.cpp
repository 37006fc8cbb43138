/*
 * Builds the support report from a header with app, device and server facts, followed by as much
 * of the log's end as the byte limit allows. Header and log are scrubbed first and measured
 * afterwards, because replacements change the length and a cut could split a secret so that its
 * pattern no longer matches. All limits count UTF-8 bytes, not QString units, and the cutting
 * helpers keep to character boundaries.
 */
#include "PelicarteCore/diagnostics/DiagnosticsBundle.h"

#include "PelicarteCore/diagnostics/DiagnosticsScrub.h"
#include "PelicarteCore/json/JsonCoding.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace pelicarte::DiagnosticsBundle {

namespace {

const QString trimMarker = QStringLiteral("\u2026(earlier log lines trimmed)\u2026\n");

// Counted without encoding, which allocates: the report measures the whole log. Surrogates, paired
// or lone (the encoder replaces those), are left to the encoder.
qsizetype utf8Size(QStringView text) {
    // Each unit counts one byte, plus one from 0x80 and another from 0x800: "é" makes 2 and "…"
    // makes 3. A surrogate pair would come out as 6 instead of its 4 bytes, hence the encoder for
    // those.
    qsizetype extra = 0;
    bool surrogates = false;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        extra += qsizetype(unit >= 0x80) + qsizetype(unit >= 0x800);
        surrogates |= c.isSurrogate();
    }
    return surrogates ? text.toUtf8().size() : text.size() + extra;
}

// UTF-8 continuation bytes have the form 10xxxxxx; lead bytes of longer characters begin with 11.
bool isContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The first maxBytes bytes, never ending inside or at the end of a multi-byte character.
QString byteSafePrefix(const QString& text, int maxBytes) {
    // Continuation bytes at the end go first, then their lead byte, so a complete last character
    // goes too: "aé" cut to 3 bytes gives "a".
    QByteArray bytes = text.toUtf8().left(std::max(maxBytes, 0));
    while (!bytes.isEmpty() && isContinuation(bytes.back()))
        bytes.chop(1);
    if (!bytes.isEmpty() && (static_cast<unsigned char>(bytes.back()) & 0xC0) == 0xC0)
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

// Ends with the heading of the log section, so build can append the log text directly.
QString header(const QString& appVersion, const QString& platform, const QString& osVersion,
               const QString& deviceName, const std::optional<QString>& deviceKeyFingerprint,
               const QList<DiagnosticsServerSummary>& servers, const QDateTime& generatedAt) {
    QString text = QStringLiteral("Pelicarte diagnostics\n");
    text += QStringLiteral("generated: ") + json::isoDateText(generatedAt) + u'\n';
    text += QStringLiteral("app: ") + appVersion + QStringLiteral("  platform: ") + platform +
            QStringLiteral("  os: ") + osVersion + u'\n';
    text += QStringLiteral("device: ") + deviceName + u'\n';
    text += QStringLiteral("device key fingerprint: ") +
            deviceKeyFingerprint.value_or(QStringLiteral("(none generated yet)")) + u'\n';
    text += QStringLiteral("\n--- Saved servers (") + QString::number(servers.size()) +
            QStringLiteral(") ---\n");
    if (servers.isEmpty())
        text += QStringLiteral("(no servers saved)\n");
    for (const DiagnosticsServerSummary& server : servers) {
        text += QStringLiteral("\u2022 ") + server.displayName + QStringLiteral(": ") +
                server.username + u'@' + server.hostname + u':' + QString::number(server.port) +
                QStringLiteral("  login=") + server.authMethodLabel +
                QStringLiteral("  lastConnected=") +
                (server.lastConnectedAt ? json::isoDateText(*server.lastConnectedAt)
                                        : QStringLiteral("never")) +
                u'\n';
    }
    text += QStringLiteral("\n--- Connection log (most recent) ---\n");
    return text;
}

} // namespace

QString build(const QString& appVersion, const QString& platform, const QString& osVersion,
              const QString& deviceName, const std::optional<QString>& deviceKeyFingerprint,
              const QList<DiagnosticsServerSummary>& servers, const QString& logText,
              const QDateTime& generatedAt, int maxLength) {
    const QString scrubbedHeader = DiagnosticsScrub::scrub(header(
        appVersion, platform, osVersion, deviceName, deviceKeyFingerprint, servers, generatedAt));
    const QString scrubbedLog = DiagnosticsScrub::scrub(logText);
    // With a limit of 9000 and a header of 1200 bytes, 7800 are left for the log. When nothing is
    // left, the log is dropped and the header itself is cut to the limit.
    const qsizetype budget = maxLength - utf8Size(scrubbedHeader);
    if (budget < 1)
        return byteSafePrefix(scrubbedHeader, maxLength);
    return scrubbedHeader + trimmedTail(scrubbedLog, int(budget));
}

QString trimmedTail(const QString& text, int budgetBytes) {
    if (utf8Size(text) <= budgetBytes)
        return text;
    const qsizetype room = budgetBytes - utf8Size(trimMarker);
    // The marker takes 34 bytes; a budget that leaves no room behind it gets the bare end of the
    // text.
    if (room < 1)
        return byteSafeSuffix(text, budgetBytes);
    // Whole lines from the end, each with its line break, while they fit.
    const QStringView all(text);
    qsizetype used = 0;
    std::optional<qsizetype> kept; // where the kept lines begin
    qsizetype lineEnd = all.size();
    for (;;) {
        // Without an earlier line break lastIndexOf gives -1, so the line starts at 0.
        const qsizetype lineStart = all.first(lineEnd).lastIndexOf(u'\n') + 1;
        // The added byte stands for the line break. The last line is charged one as well, so the
        // result can end a byte short of the budget but not beyond it.
        const qsizetype size = utf8Size(all.sliced(lineStart, lineEnd - lineStart)) + 1;
        if (used + size > room)
            break;
        // With a budget of 44, room is 10. If a long text ends in "\nabcd\nefgh", both short lines
        // cost 5 and fill it; the line before them no longer fits, and marker plus "abcd\nefgh"
        // make 43 bytes.
        used += size;
        kept = lineStart;
        if (lineStart == 0)
            break;
        // Steps onto the line break before this line, which ends the previous one.
        lineEnd = lineStart - 1;
    }
    QString tail = trimMarker;
    // kept stays empty when even the last line is too long; then the end of that line is shown,
    // cut to the room.
    if (kept)
        tail += all.sliced(*kept);
    else
        tail += byteSafeSuffix(text.sliced(all.lastIndexOf(u'\n') + 1), int(room));
    return tail;
}

QString byteSafeSuffix(const QString& text, int maxBytes) {
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return text;
    QByteArray tail = bytes.right(std::max(maxBytes, 0));
    qsizetype start = 0;
    // A cut inside a character leaves its continuation bytes in front, and these are skipped: "aé"
    // with 1 byte gives an empty string, with 2 bytes "é".
    while (start < tail.size() && isContinuation(tail.at(start)))
        ++start;
    return QString::fromUtf8(tail.mid(start));
}

} // namespace pelicarte::DiagnosticsBundle
