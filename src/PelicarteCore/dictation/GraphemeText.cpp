#include "PelicarteCore/dictation/GraphemeText.h"

#include <QTextBoundaryFinder>

#include <cstring>

namespace pelicarte::GraphemeText {
namespace {

bool isPrintableAscii(QChar c) {
    return c.unicode() >= 0x20 && c.unicode() < 0x7f;
}

// A character boundary at or before offset that the text before it cannot move: right after a
// line feed, or between two printable ASCII characters. Boundary rules look only at the
// neighbours in both cases, so a walk may start there without reading the text before it.
qsizetype safeStartAtOrBefore(QStringView text, qsizetype offset) {
    for (qsizetype i = offset; i > 0; --i) {
        const QChar before = text[i - 1];
        if (before == u'\n' ||
            (isPrintableAscii(before) && i < text.size() && isPrintableAscii(text[i])))
            return i;
    }
    return 0;
}

// How many leading code units the texts share; compares in blocks, since a transcript and what
// was typed of it share nearly all of their length.
qsizetype equalCodeUnits(QStringView a, QStringView b) {
    constexpr qsizetype block = 256;
    const qsizetype limit = std::min(a.size(), b.size());
    qsizetype same = 0;
    while (same + block <= limit &&
           std::memcmp(a.data() + same, b.data() + same, block * sizeof(QChar)) == 0)
        same += block;
    while (same < limit && a[same] == b[same])
        ++same;
    return same;
}

char32_t firstCodePoint(QStringView text) {
    const auto ucs4 = text.first(std::min<qsizetype>(2, text.size())).toUcs4();
    return ucs4.isEmpty() ? 0 : ucs4.front();
}

} // namespace

qsizetype count(QStringView text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype n = 0;
    while (finder.toNextBoundary() > 0)
        ++n;
    return n;
}

qsizetype offsetAfter(QStringView text, qsizetype n) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype position = 0;
    for (qsizetype i = 0; i < n && position < text.size(); ++i)
        position = finder.toNextBoundary();
    return position;
}

qsizetype offsetBeforeLast(QStringView text, qsizetype n) {
    if (n <= 0)
        return text.size();
    // Look back far enough for n characters of a few code units each, and further on a miss.
    for (qsizetype span = 8 * n + 32;; span *= 4) {
        const qsizetype start =
            safeStartAtOrBefore(text, std::max<qsizetype>(0, text.size() - span));
        const QStringView tail = text.sliced(start);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, tail.data(), tail.size());
        finder.toEnd();
        qsizetype position = tail.size();
        qsizetype walked = 0;
        while (walked < n && position > 0) {
            position = finder.toPreviousBoundary();
            ++walked;
        }
        if (walked == n || start == 0)
            return start + position;
    }
}

qsizetype commonPrefixOffset(QStringView a, QStringView b) {
    const qsizetype same = equalCodeUnits(a, b);
    if (same == a.size() && same == b.size())
        return same;
    // Step back to a character boundary of both texts: up to `same` they agree, so only the
    // cluster that straddles the first difference can differ.
    const auto boundaryIn = [](QStringView text, qsizetype offset) {
        if (offset == text.size())
            return offset;
        const qsizetype start = safeStartAtOrBefore(text, std::max<qsizetype>(0, offset - 64));
        const QStringView window = text.sliced(start);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window.data(), window.size());
        finder.setPosition(offset - start);
        return finder.isAtBoundary() ? offset : start + finder.toPreviousBoundary();
    };
    qsizetype offset = same;
    while (true) {
        const qsizetype inA = boundaryIn(a, offset);
        const qsizetype inB = boundaryIn(b, inA);
        if (inB == inA)
            return inA;
        offset = inB;
    }
}

QStringList characters(QStringView text) {
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        result.append(text.sliced(start, end - start).toString());
        start = end;
    }
    return result;
}

QStringList words(QStringView text) {
    QStringList result;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text[i].isSpace();
        if (space && start >= 0) {
            result.append(text.sliced(start, i - start).toString());
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return result;
}

QString trimCharacters(const QString& text, bool (*keep)(char32_t)) {
    const QStringList chars = characters(text);
    qsizetype first = 0;
    qsizetype last = chars.size();
    while (first < last && !keep(firstCodePoint(chars[first])))
        ++first;
    while (last > first && !keep(firstCodePoint(chars[last - 1])))
        --last;
    return chars.sliced(first, last - first).join(QString());
}

} // namespace pelicarte::GraphemeText
