#pragma once

#include <QList>
#include <QStringView>

namespace pelicarte {

// A text cut into user-perceived characters, each a view into the text, which must outlive the
// list. The inline markdown scans index these, so that a combining mark never splits from its base.
using MarkdownCharacters = QList<QStringView>;

MarkdownCharacters markdownCharacters(QStringView text);

// The text of the characters from `from` up to `to`, which are contiguous in their text.
QStringView markdownSpan(const MarkdownCharacters& characters, qsizetype from, qsizetype to);
// A line feed, or a carriage return with its line feed (one character).
bool isMarkdownLineFeed(QStringView character);
// Whether the character's first scalar is a letter or a number of any script.
bool isMarkdownLetterOrNumber(QStringView character);

} // namespace pelicarte
