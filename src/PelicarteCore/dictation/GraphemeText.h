#pragma once

#include <QString>
#include <QStringList>

namespace pelicarte {

// User-perceived characters (extended grapheme clusters) and whitespace-separated words, the units
// the dictation text logic counts in. Walks that start at the end of a text look only at its tail,
// so trimming a long transcript costs what is trimmed, not the transcript's length.
namespace GraphemeText {

// How many user-perceived characters the text holds.
qsizetype count(QStringView text);
// The code-unit offset after the first n characters (the text's length when it has fewer).
qsizetype offsetAfter(QStringView text, qsizetype n);
// The code-unit offset before the last n characters (0 when the text has fewer).
qsizetype offsetBeforeLast(QStringView text, qsizetype n);
// The code-unit length of the longest common prefix of whole characters.
qsizetype commonPrefixOffset(QStringView a, QStringView b);
// The text's characters, each as a string of its own.
QStringList characters(QStringView text);

// Maximal runs of non-whitespace, line breaks counting as whitespace; never an empty run.
QStringList words(QStringView text);
// Removes leading and trailing characters whose first code point fails keep.
QString trimCharacters(const QString& text, bool (*keep)(char32_t));

} // namespace GraphemeText
} // namespace pelicarte
