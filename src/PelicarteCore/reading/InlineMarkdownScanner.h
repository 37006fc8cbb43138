#pragma once

#include "PelicarteCore/reading/InlineMarkdownLink.h"
#include "PelicarteCore/reading/MarkdownCharacters.h"

#include <QHash>

#include <optional>
#include <vector>

namespace pelicarte {

// Finds code spans and links in one character list for a walk that asks at many positions. What
// one question learns about the text is kept for the next, so a walk over a line of nothing but
// "[" or backticks stays linear instead of rescanning to the end at every one of them.
class InlineMarkdownScanner {
public:
    explicit InlineMarkdownScanner(const MarkdownCharacters& characters);

    // The position after the closing run of as many backticks as open at `from`.
    std::optional<qsizetype> codeSpanEnd(qsizetype from);
    std::optional<InlineMarkdownLink> link(qsizetype from);

private:
    struct ParenthesisPair {
        qsizetype open = 0;
        qsizetype close = -1;
    };
    struct BacktickRun {
        qsizetype start = 0;
        qsizetype length = 0;
    };

    void indexBacktickRuns();
    std::optional<qsizetype> closingBracket(qsizetype from);
    void matchParentheses();

    const MarkdownCharacters& m_characters;
    bool m_runsIndexed = false;
    // The runs of backticks, and each run length's starts, in text order.
    std::vector<BacktickRun> m_runs;
    QHash<qsizetype, std::vector<qsizetype>> m_runStartsByLength;
    // The last "]" or line feed found and the position its search began at: nothing lies between.
    qsizetype m_stopSearchFrom = -1;
    qsizetype m_stopAt = -1;
    // Each "(" right after a "]", in text order, with the ")" that brings its depth back to 0
    // on the same line, or -1.
    bool m_parenthesesMatched = false;
    std::vector<ParenthesisPair> m_targetParentheses;
};

} // namespace pelicarte
