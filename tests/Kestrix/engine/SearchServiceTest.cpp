/*
 * Fills small terminals with known rows and checks which hit SearchService reports and which cells
 * it selects. A search object carries state from call to call: the current hit, from which the
 * next or previous one is sought, and a cache of row texts that ages by the fixture's clock. The
 * order of calls within a test therefore matters, and invalidate is used where a search has to
 * start afresh.
 */
#include "TerminalTestSupport.h"

#include "Kestrix/engine/SearchService.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestrix;

namespace {

// A terminal of the given size whose rows are the given texts, one per line, and a search over
// it on a clock the test moves.
struct SearchFixture {
    // The clock captures this and reads now at each call, so a test moves time by changing the
    // field. The fixture must stay where it was built.
    SearchFixture(int cols, int rows, const std::vector<std::string>& lines)
        : terminal(&delegate, test::smallOptions(cols, rows)),
          search(terminal, [this] { return now; }) {
        for (size_t i = 0; i < lines.size(); ++i) {
            terminal.feed((i == 0 ? "" : "\r\n") + lines[i]);
        }
    }

    // Members are built in this order: the terminal is given the delegate's address, and the
    // search is given the terminal.
    test::RecordingDelegate delegate;
    Terminal terminal;
    double now = 1000;
    SearchService search;
};

std::vector<std::string> rowsWithFooAt(std::initializer_list<int> hits, int count) {
    std::vector<std::string> lines(static_cast<size_t>(count), "line");
    for (const int row : hits) {
        lines[static_cast<size_t>(row)] = "a foo here";
    }
    return lines;
}

} // namespace

namespace kestrix {
// GoogleTest finds this by the argument's type, so it has to be in the type's own namespace.
void PrintTo(const SearchResult& r, std::ostream* out) {
    *out << "{" << r.term << " col " << r.col << " row " << r.row << " size " << r.size << "}";
}
} // namespace kestrix

TEST(SearchServiceTest, FindNextStepsThroughHitsAndWrapsToTheTop) {
    SearchFixture f(20, 15, rowsWithFooAt({3, 10}, 15));
    // The fields are term, column, row and size. The selection's end column is exclusive: 2 + 3 =
    // 5.
    EXPECT_EQ(f.search.findNext("foo"), (SearchResult{"foo", 2, 3, 3}));
    EXPECT_EQ(f.search.lastSelection, (SearchSelection{{2, 3}, {5, 3}}));
    EXPECT_EQ(f.search.findNext("foo")->row, 10);
    EXPECT_EQ(f.search.findNext("foo")->row, 3);
}

TEST(SearchServiceTest, FindPreviousStepsBackwardAndWrapsToTheBottom) {
    SearchFixture f(20, 15, rowsWithFooAt({3, 10}, 15));
    EXPECT_EQ(f.search.findPrevious("foo")->row, 10);
    EXPECT_EQ(f.search.findPrevious("foo")->row, 3);
    EXPECT_EQ(f.search.findPrevious("foo")->row, 10);
}

TEST(SearchServiceTest, ChangedTermKeepsTheCurrentHitWhenItStillMatches) {
    SearchFixture f(20, 15, rowsWithFooAt({3, 10}, 15));
    EXPECT_EQ(f.search.findNext("fo")->row, 3);
    EXPECT_EQ(f.search.findNext("foo")->row, 3);
    // The longer term still matches at the same place, so even a backward search stays on row 3
    // instead of wrapping to row 10.
    EXPECT_EQ(f.search.findPrevious("foo ")->row, 3);
}

TEST(SearchServiceTest, NewOutputStartsOverFromTheTop) {
    SearchFixture f(20, 15, rowsWithFooAt({3, 10}, 15));
    EXPECT_EQ(f.search.findNext("foo")->row, 3);
    // Without this the second search would step on to row 10.
    f.search.invalidate();
    EXPECT_EQ(f.search.findNext("foo")->row, 3);
}

TEST(SearchServiceTest, EmptyTermFindsNothingAndForgetsTheSearch) {
    SearchFixture f(20, 15, rowsWithFooAt({3}, 15));
    // Searches with an option set, so that there is a term, options and a selection to forget.
    f.search.findNext("foo", SearchOptions{.caseSensitive = true});
    EXPECT_EQ(f.search.findNext(""), std::nullopt);
    EXPECT_EQ(f.search.state.cachedSearchTerm, std::nullopt);
    EXPECT_EQ(f.search.state.lastSearchOptions, std::nullopt);
    EXPECT_EQ(f.search.lastSelection, std::nullopt);
}

TEST(SearchServiceTest, MatchingRules) {
    struct Case {
        std::string text;
        std::string term;
        SearchOptions options;
        std::optional<SearchResult> expected;
    };
    const SearchOptions word{.wholeWord = true};
    const SearchOptions regex{.regex = true};
    // A hyphen ends a word, an underscore does not. Plain searches report the term as typed,
    // regular expressions the text they matched. ß matches SS, so a term of six letters covers
    // seven cells. Columns count cells: two wide characters put foo at column 4. A malformed
    // expression finds nothing.
    const Case cases[] = {
        {"the cat.", "cat", word, SearchResult{"cat", 4, 0, 3}},
        {"cat-dog", "cat", word, SearchResult{"cat", 0, 0, 3}},
        {"concatenate", "cat", word, std::nullopt},
        {"cat_dog", "cat", word, std::nullopt},
        {"an error here", "ERROR", {}, SearchResult{"ERROR", 3, 0, 5}},
        {"an error here", "ERROR", {.caseSensitive = true}, std::nullopt},
        {"STRASSE", "straße", {}, SearchResult{"straße", 0, 0, 7}},
        {"build 42 failed", "[0-9]+ f", regex, SearchResult{"42 f", 6, 0, 4}},
        {"abc[", "[", regex, std::nullopt},
        {"x*y", "x*", {}, SearchResult{"x*", 0, 0, 2}},
        {"aaa", "a*", {.regex = true, .wholeWord = true}, SearchResult{"aaa", 0, 0, 3}},
        {"中中foo", "foo", {}, SearchResult{"foo", 4, 0, 3}},
        // A combining mark shares its base character's cell.
        {"e\xcc\x81t\xc3\xa9 foo", "foo", {}, SearchResult{"foo", 4, 0, 3}},
    };
    for (const Case& c : cases) {
        SearchFixture f(30, 5, {c.text});
        EXPECT_EQ(f.search.findNext(c.term, c.options), c.expected) << c.text << " / " << c.term;
    }
}

TEST(SearchServiceTest, HitAcrossAWrappedRowCountsTheRowBoundary) {
    // Ten columns split the text into "abcdefgfoo" and "barxyz". The hit starts at column 7, and 7
    // + 6 = 13 is column 3 of the next row.
    SearchFixture f(10, 5, {"abcdefgfoobarxyz"});
    EXPECT_EQ(f.search.findNext("foobar"), (SearchResult{"foobar", 7, 0, 6}));
    EXPECT_EQ(f.search.lastSelection, (SearchSelection{{7, 0}, {3, 1}}));
    // Found from the continuation row too, and backward.
    f.search.invalidate();
    EXPECT_EQ(f.search.findPrevious("foobar"), (SearchResult{"foobar", 7, 0, 6}));
    // A hit that lies wholly in the continuation row is reported by that row, not as column 10 of
    // the first.
    EXPECT_EQ(f.search.findNext("barxyz"), (SearchResult{"barxyz", 0, 1, 6}));
}

TEST(SearchServiceTest, RowTextsAreCachedUntilIdleForFifteenSeconds) {
    SearchFixture f(20, 5, {"old text"});
    EXPECT_EQ(f.search.findNext("old")->row, 0);
    f.terminal.feed("\rnew text");
    f.now += 14;
    // At 1014 the cached "old text" is still searched; feeding the terminal did not drop it.
    EXPECT_EQ(f.search.findNext("new"), std::nullopt);
    f.now += 15;
    // At 1029, exactly 15 seconds after the last search, the rows are read again.
    EXPECT_EQ(f.search.findNext("new")->row, 0);
}
