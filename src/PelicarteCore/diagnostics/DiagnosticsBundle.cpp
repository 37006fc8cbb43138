#include "PelicarteCore/diagnostics/DiagnosticsBundle.h"

#include "PelicarteCore/diagnostics/DiagnosticsScrub.h"
#include "PelicarteCore/json/JsonCoding.h"

#include <QStringList>

#include <algorithm>

namespace pelicarte::DiagnosticsBundle {

namespace {

const QString trimMarker = QStringLiteral("\u2026(earlier log lines trimmed)\u2026\n");

qsizetype utf8Size(const QString& text) {
    return text.toUtf8().size();
}

bool isContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The first maxBytes bytes, never ending inside or at the end of a multi-byte character.
QString byteSafePrefix(const QString& text, int maxBytes) {
    QByteArray bytes = text.toUtf8().left(std::max(maxBytes, 0));
    while (!bytes.isEmpty() && isContinuation(bytes.back()))
        bytes.chop(1);
    if (!bytes.isEmpty() && (static_cast<unsigned char>(bytes.back()) & 0xC0) == 0xC0)
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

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
    const qsizetype budget = maxLength - utf8Size(scrubbedHeader);
    if (budget < 1)
        return byteSafePrefix(scrubbedHeader, maxLength);
    return scrubbedHeader + trimmedTail(scrubbedLog, int(budget));
}

QString trimmedTail(const QString& text, int budgetBytes) {
    if (utf8Size(text) <= budgetBytes)
        return text;
    const qsizetype room = budgetBytes - utf8Size(trimMarker);
    if (room < 1)
        return byteSafeSuffix(text, budgetBytes);
    const QStringList lines = text.split(u'\n');
    qsizetype used = 0;
    qsizetype first = lines.size();
    while (first > 0 && used + utf8Size(lines.at(first - 1)) + 1 <= room) {
        used += utf8Size(lines.at(first - 1)) + 1;
        --first;
    }
    if (first < lines.size())
        return trimMarker + lines.mid(first).join(u'\n');
    return trimMarker + byteSafeSuffix(lines.last(), int(room));
}

QString byteSafeSuffix(const QString& text, int maxBytes) {
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return text;
    QByteArray tail = bytes.right(std::max(maxBytes, 0));
    qsizetype start = 0;
    while (start < tail.size() && isContinuation(tail.at(start)))
        ++start;
    return QString::fromUtf8(tail.mid(start));
}

} // namespace pelicarte::DiagnosticsBundle
