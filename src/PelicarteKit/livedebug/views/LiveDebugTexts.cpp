/*
 * Stateless helpers that turn a pairing code, a number of seconds and outside text into text for
 * labels.
 */
#include "PelicarteKit/livedebug/views/LiveDebugTexts.h"

#include <QTextBoundaryFinder>

namespace pelicarte::LiveDebugTexts {

namespace {

bool liveDebugTextReorders(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool liveDebugTextIsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

} // namespace

QString formattedPairingCode(const QString& code) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, code);
    QList<qsizetype> starts;
    // Collects the offset where each grapheme begins; toNextBoundary() gives -1 past the end,
    // which stops the loop.
    for (qsizetype at = 0; at >= 0 && at < code.size(); at = finder.toNextBoundary())
        starts.append(at);
    if (starts.size() != 6)
        return code;
    // starts[3] is the offset of the fourth character, so "123456" becomes "123-456".
    return code.left(starts[3]) + QLatin1Char('-') + code.mid(starts[3]);
}

QString minutesAndSeconds(qint64 seconds) {
    const qint64 clamped = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2").arg(clamped / 60).arg(clamped % 60, 2, 10, QLatin1Char('0'));
}

QString visibleControlCharacters(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    // Walks whole code points, so a surrogate pair is not split. A line feed comes out as
    // "<U+000A>".
    for (const char32_t c : text.toStdU32String()) {
        if (liveDebugTextIsControl(c) || liveDebugTextReorders(c))
            shown += QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += QString::fromUcs4(&c, 1);
    }
    return shown;
}

} // namespace pelicarte::LiveDebugTexts
