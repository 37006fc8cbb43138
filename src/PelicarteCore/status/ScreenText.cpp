#include "PelicarteCore/status/ScreenText.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace pelicarte::ScreenText {

namespace {

constexpr char16_t escape = 0x1B;
constexpr char16_t bell = 0x07;

// Code units below U+0300 other than CR are characters of their own: no combining marks, joiners
// or prepended signs live there, so a run of them can be cut anywhere without a grapheme search.
// Nor do they live among the punctuation, arrows, symbols, box drawing and Braille of U+2010 to
// U+2BFF, less the marks for symbols (U+20D0 to U+20FF): what agents draw their screens with.
bool isSimpleUnit(char16_t c) {
    if (c < 0x300)
        return c != u'\r';
    return c >= 0x2010 && c <= 0x2BFF && !(c >= 0x20D0 && c <= 0x20FF);
}

bool isSimpleRun(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return isSimpleUnit(c.unicode()); });
}

qsizetype scalarLength(QStringView text, qsizetype at) {
    if (at >= text.size())
        return 0;
    const bool pair =
        text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
    return pair ? 2 : 1;
}

// Index just past the control sequence whose "[" sits before `from`.
qsizetype endOfControlSequence(QStringView text, qsizetype from) {
    for (qsizetype i = from; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x40 && c <= 0x7E)
            return i + 1;
    }
    return text.size();
}

qsizetype endOfOperatingSystemCommand(QStringView text, qsizetype from, OscEnd oscEnd) {
    qsizetype i = from;
    while (i < text.size()) {
        const char16_t c = text[i].unicode();
        if (c == bell)
            return i + 1;
        if (c != escape) {
            ++i;
            continue;
        }
        if (oscEnd == OscEnd::anyEscapePair)
            return i + 1 + scalarLength(text, i + 1);
        if (i + 1 < text.size() && text[i + 1] == u'\\')
            return i + 2;
        ++i;
    }
    return text.size();
}

char32_t scalarAt(QStringView text, qsizetype at) {
    if (scalarLength(text, at) == 2)
        return QChar::surrogateToUcs4(text[at], text[at + 1]);
    return text[at].unicode();
}

} // namespace

QString stripEscapes(QStringView text, OscEnd oscEnd) {
    qsizetype next = text.indexOf(QChar(escape));
    if (next < 0)
        return text.toString();
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    while (next >= 0) {
        out.append(text.mid(copied, next - copied));
        const qsizetype introducer = next + 1;
        if (introducer >= text.size()) {
            copied = text.size();
        } else if (text[introducer] == u'[') {
            copied = endOfControlSequence(text, introducer + 1);
        } else if (text[introducer] == u']') {
            copied = endOfOperatingSystemCommand(text, introducer + 1, oscEnd);
        } else {
            copied = introducer + scalarLength(text, introducer);
        }
        next = copied < text.size() ? text.indexOf(QChar(escape), copied) : -1;
    }
    out.append(text.mid(copied));
    return out;
}

bool isHorizontalSpace(char32_t scalar) {
    return scalar == U'\t' || QChar::category(scalar) == QChar::Separator_Space;
}

QStringView trimmed(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(scalarAt(text, begin)))
        begin += scalarLength(text, begin);
    // Space separators are all in the basic plane, so a trailing surrogate ends the trim.
    while (end > begin && !text[end - 1].isSurrogate() &&
           isHorizontalSpace(text[end - 1].unicode()))
        --end;
    return text.mid(begin, end - begin);
}

QStringView fullyTrimmed(QStringView text) {
    return text.trimmed();
}

QString collapseWhitespace(QStringView text) {
    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace)
            out.append(u' ');
        pendingSpace = false;
        out.append(c);
    }
    return out;
}

QStringList lines(const QString& text) {
    return text.split(u'\n');
}

QString normalizeLineBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

qsizetype characterCount(QStringView text) {
    if (isSimpleRun(text))
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QStringView firstCharacters(QStringView text, qsizetype count) {
    if (count <= 0)
        return text.first(0);
    if (isSimpleRun(text.first(qMin(text.size(), count + 1))))
        return text.first(qMin(text.size(), count));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < count; ++taken) {
        const qsizetype boundary = finder.toNextBoundary();
        if (boundary < 0)
            break;
        end = boundary;
    }
    return text.first(end);
}

QStringView lastCharacters(QStringView text, qsizetype count) {
    if (count <= 0)
        return text.last(0);
    if (isSimpleRun(text.last(qMin(text.size(), count + 1))))
        return text.last(qMin(text.size(), count));
    // The search reads a window at the end, grown until it holds count characters: a line feed
    // always ends a character, so a window that starts after one cuts where the whole text does.
    // Searching the whole of a long capture was a good part of its classification.
    for (qsizetype window = 4 * count + 64;; window *= 2) {
        qsizetype from = qMax<qsizetype>(0, text.size() - window);
        if (from > 0) {
            const qsizetype feed = text.lastIndexOf(u'\n', from - 1);
            from = feed < 0 ? 0 : feed + 1;
        }
        const QStringView part = text.sliced(from);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, part);
        finder.toEnd();
        qsizetype begin = part.size();
        qsizetype taken = 0;
        for (; taken < count; ++taken) {
            const qsizetype boundary = finder.toPreviousBoundary();
            if (boundary < 0)
                break;
            begin = boundary;
        }
        if (taken == count || from == 0)
            return text.sliced(from + begin);
    }
}

QStringView lastCharacter(QStringView text) {
    return lastCharacters(text, 1);
}

QString cutWithEllipsis(QStringView text, qsizetype count) {
    const QStringView head = firstCharacters(text, count);
    if (head.size() == text.size())
        return text.toString();
    return head.toString() + u'…';
}

} // namespace pelicarte::ScreenText
