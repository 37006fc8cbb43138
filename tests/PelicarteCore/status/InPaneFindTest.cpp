/*
 * Checks text search within a pane and the cursor that steps through its hits. matchRanges gives
 * positions, matchCount gives their number, MatchCursor turns a count into a current index and a
 * label, and sessionsContaining applies the same kind of search to several sessions. Counting has
 * a faster route for plain ASCII, so its results are repeatedly compared with the ranges.
 */
#include "PelicarteCore/status/InPaneFind.h"

#include <gtest/gtest.h>

using namespace pelicarte::InPaneFind;

TEST(InPaneFind, MatchesIgnoreCaseAndCompositionButNotAccents) {
    struct Case {
        QString text;
        QString query;
        QList<Range> ranges;
    };
    // Ranges are start and length in UTF-16 units of the original text. In the café case the
    // second hit starts at 4 + 5 = 9 and is 5 long because its accent is a separate unit; an emoji
    // takes 2. Hits do not overlap, so "aaaa" holds "aa" twice, not three times. The query is
    // trimmed at its ends but keeps inner spaces, and a blank one finds nothing. A backtick must
    // not match @, which differs from it by the same bit as upper and lower case letters do.
    const Case cases[] = {
        {QStringLiteral("aaaa"), QStringLiteral("aa"), {{0, 2}, {2, 2}}},
        {QStringLiteral("error ERROR Error"), QStringLiteral("Error"), {{0, 5}, {6, 5}, {12, 5}}},
        {QStringLiteral("build error\n"), QStringLiteral("error\n"), {{6, 5}}},
        {QStringLiteral("café and cafe\u0301"), QStringLiteral("CAFE\u0301"), {{0, 4}, {9, 5}}},
        {QStringLiteral("cafe\u0301"), QStringLiteral("cafe"), {}},
        {QStringLiteral("résumé"), QStringLiteral("resume"), {}},
        {QStringLiteral("a  b"), QStringLiteral(" a  b "), {{0, 4}}},
        {QStringLiteral("anything"), QStringLiteral("   "), {}},
        {QString(), QStringLiteral("x"), {}},
        {QStringLiteral("😀 ok 😀"), QStringLiteral("😀"), {{0, 2}, {6, 2}}},
        // Plain ASCII takes a skipping search: shifts past near misses, case only for letters.
        {QStringLiteral("abcabcabd abD"), QStringLiteral("abd"), {{6, 3}, {10, 3}}},
        {QStringLiteral("neeneedlEneedle"), QStringLiteral("NEEDLE"), {{3, 6}, {9, 6}}},
        {QStringLiteral("@`[{"), QStringLiteral("`"), {{1, 1}}},
        {QStringLiteral("ab"), QStringLiteral("abc"), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchRanges(c.text, c.query), c.ranges) << c.text.toStdString();
        EXPECT_EQ(matchCount(c.text, c.query), c.ranges.size());
    }
}

// Long plain ASCII is screened eight positions at a time: matches across those blocks, right
// after one another and at the very end count as the folded search counts them.
TEST(InPaneFind, LongAsciiCountsAsTheFoldedSearch) {
    // No expected numbers: the two functions are held against each other. The last query has 18
    // characters, so it spans more than two blocks.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"), QStringLiteral("aa")},
        {QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"), QStringLiteral("aAa")},
        {QStringLiteral("xyzNeedLe needle.needle_NEEDLE needlneedle n"), QStringLiteral("needle")},
        {QStringLiteral("..........................x"), QStringLiteral("x")},
        {QStringLiteral("[[{{ @@ ``[[{{ @@ `` {[ @`"), QStringLiteral("[{")},
        {QStringLiteral("row 1 abab\nabab row 2 abababab\nab"), QStringLiteral("abab")},
        {QStringLiteral("0123456789abcdef0123456789ABCDEF"), QStringLiteral("9abcdef0123456789a")},
    };
    for (const auto& [text, query] : cases) {
        // Leading spaces move each hit through all eight offsets within a block.
        for (qsizetype skip = 0; skip < 8; ++skip) {
            const QString shifted = QString(skip, u' ') + text;
            EXPECT_EQ(matchCount(shifted, query), matchRanges(shifted, query).size())
                << shifted.toStdString() << " / " << query.toStdString();
        }
    }
}

TEST(InPaneFind, CursorWrapsAndLabels) {
    // Three matches with the last one selected, so next() wraps from 2 to 0 and previous() goes
    // back to 2. Labels count from one, hence "3 of 3".
    MatchCursor cursor(3, 2);
    cursor.next();
    EXPECT_EQ(cursor.index(), 0);
    cursor.previous();
    EXPECT_EQ(cursor.index(), 2);
    EXPECT_EQ(cursor.ordinalLabel(true), QStringLiteral("3 of 3"));
    EXPECT_EQ(cursor.ordinalLabel(false), QString());

    // An index out of range is clamped to the nearest end: 9 becomes 4 and -2 becomes 0. With no
    // matches there is no index, whatever was asked for, and a negative total becomes 0.
    EXPECT_EQ(MatchCursor(5, 9).index(), 4);
    EXPECT_EQ(MatchCursor(5, -2).index(), 0);
    EXPECT_EQ(MatchCursor(5, std::nullopt).index(), std::nullopt);
    EXPECT_EQ(MatchCursor(0, 2).index(), std::nullopt);
    EXPECT_EQ(MatchCursor(-3).total(), 0);
    // Leaving out the index selects the first match, whereas passing no value explicitly selects
    // none.
    EXPECT_EQ(MatchCursor(12).ordinalLabel(true), QStringLiteral("1 of 12"));

    MatchCursor none(matchCount(QStringLiteral("text"), QStringLiteral("  ")));
    // Stepping with a total of zero must change nothing; wrapping by that total would divide by
    // zero.
    none.next();
    EXPECT_EQ(none, MatchCursor(0));
    EXPECT_EQ(none.ordinalLabel(true), QStringLiteral("No matches"));
    EXPECT_EQ(MatchCursor(4, std::nullopt).ordinalLabel(true), QStringLiteral("No matches"));
}

TEST(InPaneFind, SessionsContainingKeepOrderAndDuplicates) {
    // The id "b" occurs twice on purpose: each matching entry yields its id, in input order and
    // without merging.
    const QList<SessionText<QString>> entries = {
        {QStringLiteral("b"), QStringLiteral("Build FAILED")},
        {QStringLiteral("a"), QStringLiteral("all good")},
        {QStringLiteral("b"), QStringLiteral("failed again")},
    };
    EXPECT_EQ(sessionsContaining(QStringLiteral(" failed "), entries), QStringList({"b", "b"}));
    // A query that is blank after trimming matches no session, not all of them.
    EXPECT_TRUE(sessionsContaining(QStringLiteral("\n"), entries).isEmpty());
}
