/*
 * Walks the text line by line and copies to the output what is not tool activity. A call header or
 * a result line makes endOfBlock skip ahead past the lines that belong to it; other lines are
 * judged singly, dropping expand hints and surplus blanks.
 */
#include "PelicarteCore/status/ToolActivityCollapser.h"

#include "PelicarteCore/status/ScreenText.h"

#include <QStringList>

namespace pelicarte::ToolActivityCollapser {

namespace {

QStringView withoutLeadingSpaces(QStringView line) {
    qsizetype i = 0;
    while (i < line.size() && line[i] == u' ')
        ++i;
    return line.sliced(i);
}

bool startsWithOneOf(QStringView line, QStringView glyphs) {
    return !line.isEmpty() && glyphs.contains(line[0]);
}

bool isBlank(QStringView line) {
    return ScreenText::trimmed(line).isEmpty();
}

bool isNameStart(QChar c) {
    return c.isLetter();
}
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// Skips the lines that belong to a block; `continues` tells which lines still do.
template <typename Continues>
qsizetype endOfBlock(const QStringList& lines, qsizetype from, Continues continues) {
    qsizetype i = from;
    // A blank line or a bullet in the first column ends a block whatever the predicate says. An
    // indented bullet does not, so it can be skipped as part of the block.
    while (i < lines.size() && !isBlank(lines[i]) && !startsWithOneOf(lines[i], actionBullets) &&
           continues(lines[i]))
        ++i;
    return i;
}

bool beginsWithSpace(QStringView line) {
    return line.startsWith(u' ');
}

} // namespace

bool isToolCallHeader(QStringView line) {
    QStringView rest = withoutLeadingSpaces(line);
    if (!startsWithOneOf(rest, actionBullets))
        return false;
    rest = withoutLeadingSpaces(rest.sliced(1));
    if (rest.isEmpty() || !isNameStart(rest[0]))
        return false;
    qsizetype i = 1;
    while (i < rest.size() && isNameChar(rest[i]))
        ++i;
    // The parenthesis must follow the name directly: "● Bash(ls)" is a header, while "● Done (ok)"
    // is prose.
    return i < rest.size() && rest[i] == u'(';
}

bool isResultLine(QStringView line) {
    return startsWithOneOf(withoutLeadingSpaces(line), resultElbows);
}

QString collapse(const QString& text) {
    const QString plain = text.contains(u'\x1b') ? ScreenText::stripEscapes(text) : text;
    const QStringList lines = ScreenText::lines(plain);
    QStringList out;
    qsizetype i = 0;
    while (i < lines.size()) {
        const QString& line = lines[i];
        if (isToolCallHeader(line)) {
            // Starting at i + 1 consumes the header itself and guarantees that the loop advances
            // even when the block has no further lines.
            i = endOfBlock(lines, i + 1,
                           [](QStringView l) { return isResultLine(l) || beginsWithSpace(l); });
        } else if (isResultLine(line)) {
            // Stops at the next elbow, which the outer loop then treats as a result block of its
            // own.
            i = endOfBlock(lines, i + 1,
                           [](QStringView l) { return !isResultLine(l) && beginsWithSpace(l); });
        } else {
            const bool blank = isBlank(line);
            const bool hint = ScreenText::trimmed(line).endsWith(u"(ctrl+o to expand)");
            // Compares with the last line kept, not the last line read, so the blanks on either
            // side of a removed block merge into one; leading blanks vanish.
            const bool redundantBlank = blank && (out.isEmpty() || isBlank(out.constLast()));
            if (!hint && !redundantBlank)
                out.append(line);
            ++i;
        }
    }
    return out.join(u'\n');
}

} // namespace pelicarte::ToolActivityCollapser
