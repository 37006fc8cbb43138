/*
 * Drives SelectionService over small terminals and compares the resulting start and end, mostly as
 * the short text that span makes. Clicks, drags and explicit ranges all end up in that one pair,
 * which may run backwards, and getSelectedText turns it into text. The mode left by the last
 * operation decides how a later drag extends the selection. The delegate counts announcements, so
 * tests can also tell when listeners are told.
 */
#include "TerminalTestSupport.h"

#include "Kestrix/engine/SelectionService.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestrix;

namespace {

class CountingDelegate : public test::RecordingDelegate {
public:
    void selectionChanged(Terminal&) override { ++selectionChanges; }
    int selectionChanges = 0;
};

struct SelectionFixture {
    SelectionFixture(int cols, int rows, const std::string& text)
        : terminal(&delegate, test::smallOptions(cols, rows)), selection(terminal) {
        terminal.feed(text);
    }
    // Start and end after a double click, as "start.col,start.row-end.col,end.row".
    std::string doubleClick(int col, int row) {
        selection.selectWordOrExpression({col, row}, terminal.buffer());
        return span();
    }
    std::string span() const {
        return std::to_string(selection.start.col) + "," + std::to_string(selection.start.row) +
               "-" + std::to_string(selection.end.col) + "," + std::to_string(selection.end.row);
    }

    // The order matters: the terminal takes the delegate's address, and the selection takes the
    // terminal.
    CountingDelegate delegate;
    Terminal terminal;
    SelectionService selection;
};

} // namespace

TEST(SelectionServiceTest, PositionOrdering) {
    using R = Position::compareResult;
    // Rows are compared first and columns only within the same row, so column 5 of row 2 comes
    // before column 0 of row 3.
    EXPECT_EQ(Position::compare({5, 2}, {0, 3}), R::before);
    EXPECT_EQ(Position::compare({0, 3}, {5, 2}), R::after);
    EXPECT_EQ(Position::compare({1, 3}, {4, 3}), R::before);
    EXPECT_EQ(Position::compare({4, 3}, {4, 3}), R::equal);
    EXPECT_EQ((Position{3, 12}.debugDescription()), "col=3 row=12");
}

TEST(SelectionServiceTest, DoubleClickSelectsWordsRunsAndBracketExpressions) {
    struct Case {
        std::string text;
        int col;
        std::string expected;
    };
    // End columns are exclusive. Dots and hyphens join a word clicked on its letters, but a click
    // on the dot itself selects nothing. Blanks are selected as a run, to the row's end if need
    // be: column 5 after "ab" gives 2 to 20. A bracket selects through its partner from either
    // side, and in "(a]b)" the stray ] is passed over. A bracket without a partner gives an empty
    // selection at the click.
    const Case cases[] = {
        {"ab.cd-ef x", 9, "9,0-10,0"}, {"ab.cd-ef x", 1, "0,0-8,0"}, {"ab.cd-ef x", 2, "2,0-2,0"},
        {"ab    cd", 4, "2,0-6,0"},
        // A letter with a combining mark is one interned cell, still a word character.
        {"ce\xcc\x81x y", 1, "0,0-3,0"},    {"ab", 5, "2,0-20,0"},        {"f(a, g[b])", 1, "1,0-10,0"},
        {"f(a, g[b])", 9, "1,0-10,0"}, {"f(a, g[b])", 6, "6,0-9,0"}, {"(a]b)", 0, "0,0-5,0"},
        {"a)", 1, "1,0-1,0"},          {"(ab", 0, "0,0-0,0"},
    };
    for (const Case& c : cases) {
        SelectionFixture f(20, 5, c.text);
        EXPECT_EQ(f.doubleClick(c.col, 0), c.expected) << c.text << " at " << c.col;
        // An unmatched bracket thus leaves the selection active but without a range.
        EXPECT_EQ(f.selection.hasSelectionRange, f.selection.start != f.selection.end);
        EXPECT_EQ(f.selection.selectionMode, SelectionService::SelectionMode::word);
        EXPECT_TRUE(f.selection.active());
    }
}

TEST(SelectionServiceTest, BracketSearchesCrossRows) {
    SelectionFixture f(20, 5, "x = {\r\n  a: [1]\r\n}");
    // The end is one past the closing brace at column 0 of row 2; the nested [1] does not end the
    // search.
    EXPECT_EQ(f.doubleClick(4, 0), "4,0-1,2");
    EXPECT_EQ(f.doubleClick(0, 2), "4,0-1,2");
}

TEST(SelectionServiceTest, RowAndAllSelections) {
    SelectionFixture f(20, 5, "text");
    f.selection.select(2);
    // A row selection ends on the last column, 19, not one past it as a run of blanks does.
    EXPECT_EQ(f.span(), "0,2-19,2");
    EXPECT_TRUE(f.selection.selectingRows);
    EXPECT_EQ(f.selection.selectionMode, SelectionService::SelectionMode::row);
    f.selection.startSelection();
    // Starting a new selection leaves row mode.
    EXPECT_FALSE(f.selection.selectingRows);

    f.selection.selectAll();
    // The end row is the ring's capacity, not the lines present.
    EXPECT_EQ(f.span(), "0,0-19," + std::to_string(f.terminal.buffer().lines().maxLength() - 1));
}

TEST(SelectionServiceTest, ExplicitRangesAreClampedFromAbove) {
    SelectionFixture f(20, 5, "");
    f.selection.setSelection({50, 2}, {-3, 900});
    // Column 50 is lowered to 19 and row 900 to 4, the last ones present, while the negative
    // column stays as given.
    EXPECT_EQ(f.span(), "19,2--3,4");
    EXPECT_TRUE(f.selection.hasSelectionRange);
}

TEST(SelectionServiceTest, ShiftClickTurnsAboutTheFarEnd) {
    SelectionFixture f(20, 5, "");
    f.selection.setSelection({5, 1}, {10, 1});
    f.selection.shiftExtend({2, 1});
    // The click lies before the start, so the old end at column 10 becomes the fixed side.
    EXPECT_EQ(f.span(), "10,1-2,1");
    f.selection.shiftExtend({15, 2});
    // This click lies past both ends, so the selection turns again and is now fixed at column 2.
    EXPECT_EQ(f.span(), "2,1-15,2");

    // An empty selection never flips.
    f.selection.setSoftStart({4, 0});
    f.selection.shiftExtend({1, 0});
    EXPECT_EQ(f.span(), "4,0-1,0");
}

TEST(SelectionServiceTest, WordModeDragsExtendToWordEdges) {
    SelectionFixture f(30, 5, "alpha beta gamma");
    f.doubleClick(7, 0);
    EXPECT_EQ(f.span(), "6,0-10,0");
    f.selection.dragExtend({12, 0});
    // Column 12 is inside gamma, which covers 11 to 15, so the end moves to 16, one past it.
    EXPECT_EQ(f.span(), "6,0-16,0");
    f.selection.dragExtend({3, 0});
    // Dragging left goes to the start of alpha. The start stays at 6 in both directions.
    EXPECT_EQ(f.span(), "6,0-0,0");
    // Character mode takes the column as it is.
    f.selection.startSelection();
    f.selection.dragExtend({12, 0});
    EXPECT_EQ(f.selection.end, (Position{12, 0}));
}

TEST(SelectionServiceTest, ActiveFlagAnnouncesChangesAndClearsThePivot) {
    SelectionFixture f(20, 5, "");
    EXPECT_EQ(f.selection.debugDescription(),
              "[Selection (active=false, start=col=0 row=0 end=col=0 row=0 hasSR=false "
              "pivot=col=0 row=0]");
    f.selection.setActive(true);
    f.selection.setActive(true);
    // The second call changes nothing, so it is not announced.
    EXPECT_EQ(f.delegate.selectionChanges, 1);
    f.selection.setActive(false);
    EXPECT_EQ(f.delegate.selectionChanges, 2);
    // The pivot begins at column 0, row 0 and becomes empty only when the selection is switched
    // off.
    EXPECT_EQ(f.selection.pivot, std::nullopt);
    EXPECT_EQ(f.selection.debugDescription(),
              "[Selection (active=false, start=col=0 row=0 end=col=0 row=0 hasSR=false "
              "pivot=nil]");
    // Every selecting operation announces itself, even without a visible change.
    f.selection.setSoftStart({0, 0});
    f.selection.setSoftStart({0, 0});
    // Two announcements from setActive plus one for each soft start.
    EXPECT_EQ(f.delegate.selectionChanges, 4);
}

TEST(SelectionServiceTest, SelectedTextJoinsWrappedRowsAndBreaksLogicalLines) {
    SelectionFixture hard(10, 5, "row1\r\nrow2");
    hard.selection.setSelection({0, 0}, {4, 1});
    EXPECT_EQ(hard.selection.getSelectedText(), "row1\nrow2");

    SelectionFixture wrapped(5, 5, "abcdefgh");
    wrapped.selection.setSelection({0, 0}, {3, 1});
    // Row 1 continues row 0, so no line break goes between "abcde" and "fgh".
    EXPECT_EQ(wrapped.selection.getSelectedText(), "abcdefgh");

    // Made from the end backwards, the same text.
    hard.selection.setSelection({4, 1}, {0, 0});
    EXPECT_EQ(hard.selection.getSelectedText(), "row1\nrow2");

    // Select-all reaches past the lines present; only the existing text comes back.
    SelectionFixture all(10, 5, "one\r\n\r\nthree");
    all.selection.selectAll();
    // The blank row in the middle is kept as an empty line.
    EXPECT_EQ(all.selection.getSelectedText(), "one\n\nthree");

    all.selection.setSoftStart({2, 0});
    // A soft start puts both ends on the same cell, so there is no text to return.
    EXPECT_EQ(all.selection.getSelectedText(), "");
}
