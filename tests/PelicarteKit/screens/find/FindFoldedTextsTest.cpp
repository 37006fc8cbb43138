/*
 * Holds the hand-written folded search to Qt's own case-insensitive search and then probes its
 * parts. Two reference helpers redo matching and range finding with plain Qt calls, and a table of
 * texts runs through both sides. The other tests go below that: the block search at each offset of
 * a text, the folds kept per key, and the unit pairs that let a text be skipped without searching
 * it. Those pairs may let a text through needlessly but must not reject one that holds the word.
 */
#include "PelicarteKit/screens/find/FindFoldedTexts.h"
#include "PelicarteKit/screens/find/FindSessionSearch.h"

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// Qt's own case-insensitive search is what the folded search must agree with.
bool qtMatchesAllWords(const QString& query, const QString& text) {
    // Splits at the plain space alone and drops empty parts, so a blank query has no words and
    // matches nothing.
    const QStringList words = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return !words.isEmpty() && std::all_of(words.cbegin(), words.cend(), [&](const QString& word) {
        return text.contains(word, Qt::CaseInsensitive);
    });
}

// The whole trimmed query wins over its words even when a word stands earlier: "b a" in "a b a"
// gives start 2, not 0. Without a whole match, the word found furthest left is taken, whatever its
// place in the query.
std::optional<FindSessionSearch::TextRange> qtFirstMatchRange(const QString& query,
                                                              const QString& text) {
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty() || text.isEmpty())
        return std::nullopt;
    if (const qsizetype at = text.indexOf(trimmed, 0, Qt::CaseInsensitive); at >= 0)
        return FindSessionSearch::TextRange{at, trimmed.size()};
    std::optional<FindSessionSearch::TextRange> earliest;
    for (const QString& word : trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive);
        // The strict comparison keeps the earlier query word when two start together: "ab a" in
        // "abc" gives {0, 2} from "ab", not {0, 1} from "a".
        if (at >= 0 && (!earliest || at < earliest->start))
            earliest = FindSessionSearch::TextRange{at, word.size()};
    }
    return earliest;
}

TEST(FindFoldedTextsTest, FoldedSearchAgreesWithQtsCaseInsensitiveSearch) {
    // Long plain runs go through the blocks; the letters around them through the code points.
    const QString run = QString(37, u'x');
    struct Case {
        QString query;
        QString text;
        bool matches;
    };
    const QList<Case> cases{
        {"BUILD failed", run + "build FAILED at step 3", true},
        {"needle", run + run + "neeDLE", true},
        {"needle", run + "needl" + run + "e", false},
        {"k", QStringLiteral("\u212A elvin"), true},       // Kelvin sign folds to k
        {"STRASSE", QStringLiteral("stra\u00DFe"), false}, // ß has no one-letter fold
        {"sun", QStringLiteral("\u017Fun"), true},         // long s folds to s
        {"ὀδυσσεύς", QStringLiteral("ὈΔΥΣΣΕΎΣ"), true},    // final and capital sigma
        {"ａｂｃ", QStringLiteral("ＡＢＣ") + run, true},  // full-width letters
        {"привет мир", run + QStringLiteral("МИР, ПРИВЕТ"), true},
        {QStringLiteral("\U00010428"), run + QStringLiteral("\U00010400") + run, true},
        {QStringLiteral("e\u0301"), QStringLiteral("caf\u00E9"), false}, // no composition
        {QStringLiteral("E\u0301"), run + QStringLiteral("cafe\u0301"), true},
        {"i", QStringLiteral("\u0130stanbul"), false},
        {QStringLiteral("\u00E9t\u00E9"), QStringLiteral("\u00C9T\u00C9 ") + run, true},
        {"x y", "y", false},
    };
    // Both searches are held to the expected value, so a wrong entry in the table fails on Qt's
    // side too. Ranges are compared even for rows that do not match: "x y" in "y" lacks a word,
    // yet its range is {0, 1}.
    for (const Case& c : cases) {
        const std::string label = (c.query + " in " + c.text).toStdString();
        EXPECT_EQ(FindSessionSearch::matchesAllWords(c.query, c.text), c.matches) << label;
        EXPECT_EQ(qtMatchesAllWords(c.query, c.text), c.matches) << label;
        EXPECT_EQ(FindSessionSearch::firstMatchRange(c.query, c.text),
                  qtFirstMatchRange(c.query, c.text))
            << label;
    }
}

TEST(FindFoldedTextsTest, EveryPositionOfABlockIsFound) {
    // Long enough for several runs of blocks and a remainder after them.
    for (qsizetype at = 0; at < 100; ++at) {
        // With at = 5, the B is first found at 5, then "QB" at 5 once the Q is in. Inserting "QZB"
        // there moves the real pair to 8, which is at + 3.
        QString text(100, u'a');
        text.replace(at, 1, u'B');
        EXPECT_EQ(FindFoldedTexts::indexOf(FindFoldedTexts::caseFolded(text), u"b"), at);
        text.insert(at, u'Q');
        EXPECT_EQ(FindFoldedTexts::indexOf(FindFoldedTexts::caseFolded(text), u"qb"), at);
        // A decoy with the right first and last units just before, in the same run or the last.
        text.insert(at, QStringLiteral("QZB"));
        EXPECT_EQ(FindFoldedTexts::indexOf(FindFoldedTexts::caseFolded(text), u"qb"), at + 3);
        EXPECT_EQ(FindFoldedTexts::indexOf(FindFoldedTexts::caseFolded(text), u"qxb"), -1);
    }
    EXPECT_EQ(FindFoldedTexts::indexOf(u"ab", u"abc"), -1);
    const QString plain = QString::fromLatin1("already folded text, nothing to change");
    // A text that folding leaves alone must come back sharing its data with the argument, not as
    // an equal copy.
    EXPECT_TRUE(FindFoldedTexts::caseFolded(plain).isSharedWith(plain));
}

TEST(FindFoldedTextsTest, KeptFoldsFollowTheTextUnderTheirKey) {
    FindFoldedTexts folds;
    const auto needle = FindFoldedTexts::unitPairs({"needle"});
    const auto haystack = FindFoldedTexts::unitPairs({"hay", "stack"});
    EXPECT_EQ(folds.folded("a", "NEEDLE").text, "needle");
    // Joined at run time, so the text is equal but does not share the first one's data.
    EXPECT_EQ(folds.folded("a", QString("NEED") + "LE").text, "needle") << "an equal new sample";
    // Asking here, before the text under "a" changes, makes the later check meaningful: pairs
    // taken from "needle" must not answer for "haystack".
    EXPECT_FALSE(folds.folded("a", "NEEDLE").mayContainAll(haystack)) << "its pairs are taken";
    const FindFoldedTexts::Folded& changed = folds.folded("a", "HAYSTACK");
    EXPECT_EQ(changed.text, "haystack") << "a changed screen folds again";
    EXPECT_TRUE(changed.mayContainAll(haystack)) << "the old screen's pairs are gone";
    EXPECT_TRUE(folds.folded("a", "HAYSTACK").mayContainAll(haystack));
    EXPECT_FALSE(folds.folded("a", "HAYSTACK").mayContainAll(needle));
    EXPECT_EQ(folds.folded("b", "Other").text, "other");
    // No key is looked up between the two calls, so by the second one neither "a" nor "b" has been
    // used since the first.
    folds.forgetUnused();
    folds.forgetUnused();
    EXPECT_EQ(folds.folded("a", "Again").text, "again") << "a forgotten key starts afresh";
}

TEST(FindFoldedTextsTest, ThePairsPassOverNoTextAWordOccursIn) {
    FindFoldedTexts folds;
    const QString text = FindFoldedTexts::caseFolded(
        QStringLiteral("[042] Compiling src/Module_7/File_3.cpp ... OK\nὈΔΥΣΣΕΎΣ \U00010400 done"));
    folds.folded("k", text);
    const FindFoldedTexts::Folded& folded = folds.folded("k", text);
    // Tries each non-empty substring, counted in UTF-16 units, so some pieces cut the surrogate
    // pair of \U00010400 in half and must still pass.
    for (qsizetype from = 0; from < text.size(); ++from)
        for (qsizetype length = 1; from + length <= text.size(); ++length)
            ASSERT_TRUE(folded.mayContainAll(FindFoldedTexts::unitPairs({text.mid(from, length)})))
                << text.mid(from, length).toStdString();
    EXPECT_TRUE(folded.mayContainAll(FindFoldedTexts::unitPairs({"x"})))
        << "a single unit holds no pair to rule it out";
    // "ok" does occur in the text, so the refusal has to come from "haystack": one impossible word
    // rules out the whole query.
    EXPECT_FALSE(folded.mayContainAll(FindFoldedTexts::unitPairs({"ok", "haystack"})));
    EXPECT_FALSE(folded.mayContainAll(FindFoldedTexts::unitPairs({"xyzzy"})));
}

} // namespace
} // namespace pelicarte
