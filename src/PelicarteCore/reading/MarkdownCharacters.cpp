#include "PelicarteCore/reading/MarkdownCharacters.h"

#include <QTextBoundaryFinder>

#include <algorithm>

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
    if (std::all_of(text.begin(), text.end(), markdownCharactersIsSimple)) {
        m_size = size;
        return;
    }
    qsizetype characters = 0;
    m_units.reserve(size_t(size));
    for (qsizetype i = 0; i < size;) {
        // Simple units are characters of their own up to the last one before a unit that is not.
        qsizetype simpleEnd = i;
        while (simpleEnd < size && markdownCharactersIsSimple(text[simpleEnd]))
            ++simpleEnd;
        const qsizetype ownEnd = simpleEnd == size ? size : simpleEnd - 1;
        if (ownEnd > i) {
            if (m_segments.empty() || m_segments.back().stretchIndex >= 0)
                m_segments.push_back({characters, i, -1});
            m_units.insert(m_units.end(), text.utf16() + i, text.utf16() + ownEnd);
            characters += ownEnd - i;
            i = ownEnd;
            continue;
        }
        // A stretch that needs the grapheme rules ends where two simple units meet: a boundary.
        qsizetype end = i + 1;
        while (end < size && !(markdownCharactersIsSimple(text[end - 1]) &&
                               markdownCharactersIsSimple(text[end])))
            ++end;
        m_segments.push_back({characters, i, qsizetype(m_stretchStarts.size())});
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + i, end - i);
        for (qsizetype from = 0; from < end - i;) {
            const qsizetype next = finder.toNextBoundary();
            m_stretchStarts.push_back(i + from);
            m_units.push_back(next - from == 1 ? text[i + from].unicode() : 0);
            ++characters;
            from = next;
        }
        i = end;
    }
    m_size = characters;
    m_segments.push_back({characters, size, -1});
    m_current.index = -1;
    m_current.end = -1;
}

void MarkdownCharacters::moveTo(qsizetype at) const {
    const qsizetype count = qsizetype(m_segments.size());
    qsizetype index = m_current.index + 1;
    // Walks move on to the next segment; anything else searches.
    if (!(index < count && m_segments[index].firstCharacter <= at &&
          (index + 1 == count || at < m_segments[index + 1].firstCharacter))) {
        const auto after = std::upper_bound(m_segments.begin(), m_segments.end(), at,
                                            [](qsizetype character, const Segment& segment) {
                                                return character < segment.firstCharacter;
                                            });
        index = qsizetype(after - m_segments.begin()) - 1;
    }
    const Segment& segment = m_segments[index];
    m_current = {index, segment.firstCharacter,
                 index + 1 == count ? m_size + 1 : m_segments[index + 1].firstCharacter,
                 segment.textStart, segment.stretchIndex};
}

QStringView MarkdownCharacters::span(qsizetype from, qsizetype to) const {
    if (from >= to)
        return {};
    const qsizetype begin = start(from);
    return m_text.sliced(begin, start(to) - begin);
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
