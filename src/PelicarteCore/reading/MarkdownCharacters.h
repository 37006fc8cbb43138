#pragma once

#include <QStringView>

#include <vector>

namespace pelicarte {

// A text seen as user-perceived characters, so that a combining mark never splits from its base.
// It views the text, which must outlive it; a text whose every code unit is a character of its
// own (the common case) needs no index at all.
class MarkdownCharacters {
public:
    explicit MarkdownCharacters(QStringView text);

    qsizetype size() const { return m_size; }
    QStringView operator[](qsizetype at) const;
    // Whether the character at `at` exists and is exactly `unit`.
    bool is(qsizetype at, char16_t unit) const {
        if (at < 0 || at >= m_size)
            return false;
        if (m_starts.empty())
            return m_text[at] == unit;
        return m_starts[at + 1] - m_starts[at] == 1 && m_text[m_starts[at]] == unit;
    }
    // The text of the characters from `from` up to `to`.
    QStringView span(qsizetype from, qsizetype to) const;
    // A line feed, or a carriage return with its line feed (one character).
    bool isLineFeed(qsizetype at) const;
    // Whether the character's first scalar is a letter or a number of any script.
    bool isLetterOrNumber(qsizetype at) const;

private:
    qsizetype start(qsizetype at) const { return m_starts.empty() ? at : m_starts[at]; }

    QStringView m_text;
    // Where each character starts, and the text's end; empty when every unit is a character.
    std::vector<qint32> m_starts;
    qsizetype m_size = 0;
};

} // namespace pelicarte
