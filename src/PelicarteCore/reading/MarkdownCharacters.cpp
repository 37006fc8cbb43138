#include "PelicarteCore/reading/MarkdownCharacters.h"

#include <QTextBoundaryFinder>

namespace pelicarte {

namespace {

// Code units below U+0300 other than CR are characters of their own when the next unit is one
// too: no combining marks, joiners or prepended signs live there.
bool markdownCharactersIsSimple(QChar unit) {
    return unit.unicode() < 0x300 && unit != u'\r';
}

} // namespace

MarkdownCharacters markdownCharacters(QStringView text) {
    MarkdownCharacters characters;
    characters.reserve(text.size());
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        if (markdownCharactersIsSimple(text[i]) &&
            (i + 1 == size || markdownCharactersIsSimple(text[i + 1]))) {
            characters.append(text.sliced(i, 1));
            ++i;
            continue;
        }
        // A stretch that needs the grapheme rules ends where two simple units meet: a boundary.
        qsizetype end = i + 1;
        while (end < size && !(markdownCharactersIsSimple(text[end - 1]) &&
                               markdownCharactersIsSimple(text[end])))
            ++end;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + i, end - i);
        qsizetype from = 0;
        for (qsizetype to = finder.toNextBoundary(); to > 0; to = finder.toNextBoundary()) {
            characters.append(text.sliced(i + from, to - from));
            from = to;
        }
        i = end;
    }
    return characters;
}

QStringView markdownSpan(const MarkdownCharacters& characters, qsizetype from, qsizetype to) {
    if (from >= to)
        return {};
    const QChar* const start = characters[from].data();
    return QStringView(start, characters[to - 1].data() + characters[to - 1].size() - start);
}

bool isMarkdownLineFeed(QStringView character) {
    return character == u"\n" || character == u"\r\n";
}

bool isMarkdownLetterOrNumber(QStringView character) {
    if (character.isEmpty())
        return false;
    const QChar unit = character.front();
    if (unit.isHighSurrogate() && character.size() > 1 && character[1].isLowSurrogate())
        return QChar::isLetterOrNumber(QChar::surrogateToUcs4(unit, character[1]));
    return unit.isLetterOrNumber();
}

} // namespace pelicarte
