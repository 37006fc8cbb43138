#include "PelicarteCore/reading/InlineMarkdownScanner.h"

#include <algorithm>

namespace pelicarte {

InlineMarkdownScanner::InlineMarkdownScanner(const MarkdownCharacters& characters)
    : m_characters(characters) {}

void InlineMarkdownScanner::indexBacktickRuns() {
    m_runsIndexed = true;
    const qsizetype size = m_characters.size();
    for (qsizetype i = 0; i < size;) {
        if (m_characters.unitAt(i) != u'`') {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (m_characters.unitAt(end) == u'`')
            ++end;
        m_runs.push_back({i, end - i});
        m_runStartsByLength[end - i].push_back(i);
        i = end;
    }
}

std::optional<qsizetype> InlineMarkdownScanner::codeSpanEnd(qsizetype from) {
    if (!m_characters.is(from, u'`'))
        return std::nullopt;
    if (!m_runsIndexed)
        indexBacktickRuns();
    // The run holding `from`: the last one starting at or before it.
    const auto run = std::prev(std::upper_bound(
        m_runs.begin(), m_runs.end(), from,
        [](qsizetype at, const BacktickRun& candidate) { return at < candidate.start; }));
    const qsizetype openingEnd = run->start + run->length;
    if (openingEnd == m_characters.size())
        return std::nullopt;
    const qsizetype length = openingEnd - from;
    const auto starts = m_runStartsByLength.constFind(length);
    if (starts == m_runStartsByLength.cend())
        return std::nullopt;
    const auto closing = std::upper_bound(starts->begin(), starts->end(), run->start);
    if (closing == starts->end())
        return std::nullopt;
    return *closing + length;
}

std::optional<qsizetype> InlineMarkdownScanner::closingBracket(qsizetype from) {
    if (m_stopSearchFrom < 0 || from < m_stopSearchFrom || from > m_stopAt) {
        qsizetype at = from;
        for (; at < m_characters.size(); ++at) {
            const char16_t unit = m_characters.unitAt(at);
            if (unit == u']' || unit == u'\n')
                break;
        }
        m_stopSearchFrom = from;
        m_stopAt = at;
    }
    if (m_characters.is(m_stopAt, u']'))
        return m_stopAt;
    return std::nullopt;
}

// One walk pairs every "(" with the ")" that closes it. A backslash hides the character after
// it, and a line feed that is not hidden leaves every open "(" unclosed. A link's "(" follows its
// "]", which no backslash can hide, so the walk's pairs are exactly what a scan from there finds.
// Only the pairs of a "(" right after a "]" are kept: no other "(" opens a target.
void InlineMarkdownScanner::matchParentheses() {
    m_parenthesesMatched = true;
    const qsizetype size = m_characters.size();
    // Each open "(": the index of its kept pair, or -1.
    std::vector<qsizetype> open;
    char16_t previous = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = m_characters.unitAt(i);
        if (unit == u'\\') {
            previous = m_characters.unitAt(++i);
            continue;
        }
        if (unit == u'\n') {
            open.clear();
        } else if (unit == u'(') {
            const bool opensTarget = previous == u']';
            if (opensTarget)
                m_targetParentheses.push_back({i, -1});
            open.push_back(opensTarget ? qsizetype(m_targetParentheses.size()) - 1 : -1);
        } else if (unit == u')' && !open.empty()) {
            if (open.back() >= 0)
                m_targetParentheses[open.back()].close = i;
            open.pop_back();
        }
        previous = unit;
    }
}

std::optional<InlineMarkdownLink> InlineMarkdownScanner::link(qsizetype from) {
    if (!m_characters.is(from, u'['))
        return std::nullopt;
    const std::optional<qsizetype> textEnd = closingBracket(from + 1);
    if (!textEnd || !m_characters.is(*textEnd + 1, u'(') || *textEnd + 2 >= m_characters.size())
        return std::nullopt;
    if (!m_parenthesesMatched)
        matchParentheses();
    const qsizetype targetStart = *textEnd + 2;
    const auto pair = std::lower_bound(
        m_targetParentheses.begin(), m_targetParentheses.end(), *textEnd + 1,
        [](const ParenthesisPair& candidate, qsizetype at) { return candidate.open < at; });
    const qsizetype targetEnd = pair->close;
    if (targetEnd < 0 || targetEnd == targetStart)
        return std::nullopt;
    return InlineMarkdownLink{from + 1, *textEnd, targetStart, targetEnd, targetEnd + 1};
}

} // namespace pelicarte
