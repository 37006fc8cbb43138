/*
 * Trims text by walking inward from both ends with a character test, and drops a single closing
 * mark.
 */
#include "DictationKit/text/TextTrimming.h"

#include "PelicarteCore/dictation/GraphemeText.h"

namespace dictation::TextTrimming {
namespace {

// The range first to last never inverts, so text made only of trimmed characters gives an empty
// string.
QString trimmed(QStringView text, bool (*isTrimmed)(QChar)) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isTrimmed(text[first]))
        ++first;
    while (last > first && isTrimmed(text[last - 1]))
        --last;
    return text.sliced(first, last - first).toString();
}

} // namespace

bool isHorizontalSpace(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool isSpaceOrLineBreak(QChar c) {
    return c.isSpace();
}

QString trimHorizontal(QStringView text) {
    return trimmed(text, isHorizontalSpace);
}

QString trimSpacesAndLineBreaks(QStringView text) {
    return trimmed(text, isSpaceOrLineBreak);
}

QString droppingFinalMark(const QString& text, QStringView marks) {
    const qsizetype lastStart = pelicarte::GraphemeText::offsetBeforeLast(text, 1);
    const QStringView last = QStringView(text).sliced(lastStart);
    // The last character is a whole grapheme. One of several code units, such as a mark with a
    // combining accent, is kept.
    if (last.size() == 1 && marks.contains(last[0]))
        return text.first(lastStart);
    return text;
}

} // namespace dictation::TextTrimming
