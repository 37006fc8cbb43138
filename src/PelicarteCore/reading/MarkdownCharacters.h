#pragma once

#include <QStringView>

#include <vector>

namespace pelicarte {

// A text seen as user-perceived characters, so that a combining mark never splits from its base.
// It views the text, which must outlive it. Only stretches that need the grapheme rules are
// indexed character by character; runs of code units that are characters of their own (nearly
// all of an agent's text) are kept as one segment each. Lookups remember the last segment, so
// walking the characters in order costs nothing extra; an instance belongs to one thread.
class MarkdownCharacters {
public:
    explicit MarkdownCharacters(QStringView text);

    qsizetype size() const { return m_size; }
    QStringView operator[](qsizetype at) const { return span(at, at + 1); }
    // Whether the character at `at` exists and is exactly `unit`.
    bool is(qsizetype at, char16_t unit) const {
        if (at < 0 || at >= m_size)
            return false;
        if (m_segments.empty())
            return m_text[at] == unit;
        return m_units[at] == unit;
    }
    // The character's code unit when it is one unit, a line feed for a carriage return with its
    // line feed, and 0 for anything else (or no character).
    char16_t unitAt(qsizetype at) const {
        if (at < 0 || at >= m_size)
            return 0;
        if (m_segments.empty())
            return m_text[at].unicode();
        if (m_units[at] != 0)
            return m_units[at];
        const qsizetype from = start(at);
        return start(at + 1) - from == 2 && m_text[from] == u'\r' && m_text[from + 1] == u'\n'
                   ? u'\n'
                   : 0;
    }
    // The text of the characters from `from` up to `to`.
    QStringView span(qsizetype from, qsizetype to) const;
    // A line feed, or a carriage return with its line feed (one character).
    bool isLineFeed(qsizetype at) const { return unitAt(at) == u'\n'; }
    // Whether the character's first scalar is a letter or a number of any script.
    bool isLetterOrNumber(qsizetype at) const;

private:
    // Characters from `firstCharacter` on start at `textStart` one unit apart, or, for a stretch
    // under the grapheme rules, where `m_stretchStarts` lists from `stretchIndex` on.
    struct Segment {
        qsizetype firstCharacter = 0;
        qsizetype textStart = 0;
        qsizetype stretchIndex = -1;
    };

    // Where character `at` (0 to size) starts in the text.
    qsizetype start(qsizetype at) const {
        if (m_segments.empty())
            return at;
        if (at < m_current.first || at >= m_current.end)
            moveTo(at);
        const qsizetype offset = at - m_current.first;
        return m_current.stretchIndex < 0 ? m_current.textStart + offset
                                          : m_stretchStarts[m_current.stretchIndex + offset];
    }
    // Makes the segment holding character `at` the current one.
    void moveTo(qsizetype at) const;

    QStringView m_text;
    qsizetype m_size = 0;
    // Empty when every code unit is a character; else ends with a segment at the text's end.
    std::vector<Segment> m_segments;
    std::vector<qsizetype> m_stretchStarts;
    // With segments, each character's code unit when it is one unit, else 0: walks that ask at
    // every character read it without finding the character's segment.
    std::vector<char16_t> m_units;
    // The segment of the last lookup: its characters from `first` up to `end`.
    struct Current {
        qsizetype index = 0;
        qsizetype first = 0;
        qsizetype end = 0;
        qsizetype textStart = 0;
        qsizetype stretchIndex = -1;
    };
    mutable Current m_current;
};

} // namespace pelicarte
