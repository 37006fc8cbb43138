#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstddef>

// The text primitives shared by every rule that reads a pane's screen. A "character" here is a
// user-perceived character (an extended grapheme cluster); counts and cuts never split one.
namespace pelicarte::ScreenText {

// How an operating-system command (ESC "]") ends besides BEL: at any ESC together with the
// character after it, or only at the string terminator ESC "\" (other ESC pairs inside it are
// dropped and the command goes on).
enum class OscEnd { anyEscapePair, stringTerminator };

// Removes terminal escape sequences whole; a sequence cut off by the end of the text is dropped
// to the end. Every other character, control characters included, is kept.
QString stripEscapes(QStringView text, OscEnd oscEnd = OscEnd::anyEscapePair);

// Horizontal white space: tab and the space separators, never a line break.
bool isHorizontalSpace(char32_t scalar);
QStringView trimmed(QStringView text);
// White space including line breaks removed at both ends.
QStringView fullyTrimmed(QStringView text);
// Runs of white space and line breaks become one space; the ends are trimmed.
QString collapseWhitespace(QStringView text);

// Splits at "\n", keeping empty lines.
QStringList lines(const QString& text);
// "\r\n" and then every remaining "\r" become "\n".
QString normalizeLineBreaks(QString text);

qsizetype characterCount(QStringView text);
QStringView firstCharacters(QStringView text, qsizetype count);
QStringView lastCharacters(QStringView text, qsizetype count);
// The last character, empty for an empty text.
QStringView lastCharacter(QStringView text);
// The first `count` characters followed by "…" when the text is longer, else the text whole.
QString cutWithEllipsis(QStringView text, qsizetype count);

// Whether the text contains any of the phrases.
template <std::size_t N>
bool containsAny(QStringView text, const std::array<QStringView, N>& phrases) {
    for (const QStringView phrase : phrases) {
        if (text.contains(phrase))
            return true;
    }
    return false;
}

} // namespace pelicarte::ScreenText
