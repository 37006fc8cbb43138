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

MarkdownCharacters::MarkdownCharacters(QStringView text) : m_text(text) {
    const qsizetype size = text.size();
    qsizetype firstComplex = 0;
    while (firstComplex < size && markdownCharactersIsSimple(text[firstComplex]))
        ++firstComplex;
    if (firstComplex == size) {
        m_size = size;
        return;
    }
    m_starts.reserve(size + 1);
    for (qsizetype i = 0; i < size;) {
        if (markdownCharactersIsSimple(text[i]) &&
            (i + 1 == size || markdownCharactersIsSimple(text[i + 1]))) {
            m_starts.push_back(qint32(i++));
            continue;
        }
        // A stretch that needs the grapheme rules ends where two simple units meet: a boundary.
        qsizetype end = i + 1;
        while (end < size && !(markdownCharactersIsSimple(text[end - 1]) &&
                               markdownCharactersIsSimple(text[end])))
            ++end;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + i, end - i);
        for (qsizetype from = 0; from < end - i; from = finder.toNextBoundary())
            m_starts.push_back(qint32(i + from));
        i = end;
    }
    m_size = qsizetype(m_starts.size());
    m_starts.push_back(qint32(size));
}

QStringView MarkdownCharacters::operator[](qsizetype at) const {
    if (m_starts.empty())
        return m_text.sliced(at, 1);
    return m_text.sliced(m_starts[at], m_starts[at + 1] - m_starts[at]);
}

QStringView MarkdownCharacters::span(qsizetype from, qsizetype to) const {
    if (from >= to)
        return {};
    return m_text.sliced(start(from), start(to) - start(from));
}

bool MarkdownCharacters::isLineFeed(qsizetype at) const {
    if (is(at, u'\n'))
        return true;
    return at >= 0 && at < m_size && (*this)[at] == u"\r\n";
}

bool MarkdownCharacters::isLetterOrNumber(qsizetype at) const {
    if (at < 0 || at >= m_size)
        return false;
    const QStringView character = (*this)[at];
    const QChar unit = character.front();
    if (unit.isHighSurrogate() && character.size() > 1 && character[1].isLowSurrogate())
        return QChar::isLetterOrNumber(QChar::surrogateToUcs4(unit, character[1]));
    return unit.isLetterOrNumber();
}

} // namespace pelicarte
