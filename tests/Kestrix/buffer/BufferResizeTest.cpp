/*
 * Checks what a Buffer does to its rows, cursor, margins, tab stops and ring capacity when the
 * screen size changes. The tests that need content start from FilledBuffer, which labels rows
 * through their first cell, so a row can be recognised after it has moved to another index. Screen
 * row y lies at ring index yBase + y, and most expectations follow from keeping that sum in step
 * with the rows dropped from the top. A buffer without rows takes a shorter path, covered near the
 * end.
 */
#include "Kestrix/buffer/Buffer.h"

#include "Kestrix/buffer/BufferTestSupport.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using test::cell;

// A buffer whose ring holds `scrollbackRows` rows above a full screen; row i shows the code i + 1.
struct FilledBuffer {
    // The ring has room for scrollback + rows entries, so scrollbackRows must not exceed
    // scrollback. Otherwise the pushes would drop the oldest rows and label i + 1 would no longer
    // sit at index i.
    FilledBuffer(int cols, int rows, std::optional<int> scrollback, int scrollbackRows)
        : buffer(cols, rows, 8, scrollback) {
        for (int i = 0; i < scrollbackRows + rows; ++i) {
            auto line = buffer.getBlankLine(Attribute{});
            line->set(0, cell(static_cast<char32_t>(i + 1)));
            buffer.lines().push(line);
        }
        // Pushing straight into the ring does not move the viewport, so base and display offset
        // are set by hand to put the last `rows` rows on the screen.
        buffer.setYBase(scrollbackRows);
        buffer.setYDisp(scrollbackRows);
    }

    // The label of the row under the cursor.
    int cursorRowLabel() { return (*buffer.lines()[buffer.yBase() + buffer.y()])[0].code; }

    Buffer buffer;
};

TEST(BufferResizeTest, WiderScreenWidensEveryRow) {
    FilledBuffer f(80, 24, 100, 10);
    f.buffer.resize(100, 24);
    CircularBufferLineList& ring = f.buffer.lines();
    // The loop runs over the capacity, 124, and not over the 34 pushed rows. Reading an unused
    // slot makes its row on demand, so this also checks that rows made after the resize have the
    // new width.
    for (int i = 0; i < ring.maxLength(); ++i) {
        ASSERT_EQ(ring[i]->dataSize(), 100) << i;
        EXPECT_EQ((*ring[i])[99], CharData::Null) << i;
    }
    EXPECT_EQ((*ring[3])[0].code, 4);
    // Widening leaves the right margin where it was, at column 79, while the next test shows
    // narrowing pull it in.
    EXPECT_EQ(f.buffer.marginRight(), 79);
    EXPECT_EQ(f.buffer.cols(), 100);
    EXPECT_EQ(f.buffer.tabStops.size(), 100u);
}

TEST(BufferResizeTest, NarrowerScreenKeepsRowsAndClampsColumns) {
    FilledBuffer f(100, 24, 100, 0);
    f.buffer.setX(95);
    f.buffer.savedX = 99;
    f.buffer.resize(80, 24);
    // The row keeps its 100 cells, so the text beyond column 80 is not lost; just the cursor, the
    // saved cursor, the margin and the tab stops shrink.
    EXPECT_EQ(f.buffer.lines()[0]->dataSize(), 100);
    EXPECT_EQ(f.buffer.x(), 79);
    EXPECT_EQ(f.buffer.savedX, 79);
    EXPECT_EQ(f.buffer.marginRight(), 79);
    EXPECT_EQ(f.buffer.tabStops.size(), 80u);
    EXPECT_EQ(f.buffer.cols(), 80);
}

// Height changes keep the row under the cursor: into the scrollback, out of it, or by pushing and
// trimming rows when there is none.
TEST(BufferResizeTest, HeightChangesKeepTheCursorRow) {
    struct Case {
        const char* name;
        std::optional<int> scrollback;
        int scrollbackRows;
        int rows;
        int cursorY;
        int newRows;
        int yBase;
        int y;
        int count;
        int capacity;
    };
    // Lowering from 24 to 20 with the cursor at 23 moves four rows into the scrollback: base 200
    // becomes 204, y becomes 19 and 224 rows remain. With the cursor at 5 the four rows below are
    // dropped instead, 74 to 70. Growing by four with two scrollback rows takes both back, so y
    // goes from 10 to 12, and adds two blank rows.
    const Case cases[] = {
        {"lower, cursor at the bottom", 1000, 200, 24, 23, 20, 204, 19, 224, 1020},
        {"lower, cursor high", 1000, 50, 24, 5, 20, 50, 5, 70, 1020},
        {"taller, scrollback first", 500, 100, 20, 19, 24, 96, 23, 120, 524},
        {"taller, no scrollback", std::nullopt, 0, 20, 19, 24, 0, 19, 24, 24},
        {"taller, short scrollback", 500, 2, 20, 10, 24, 0, 12, 24, 524},
        {"lower, no scrollback", std::nullopt, 0, 24, 23, 20, 0, 19, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilledBuffer f(80, c.rows, c.scrollback, c.scrollbackRows);
        f.buffer.setY(c.cursorY);
        // The label has to be read before the resize, because afterwards the same row may have
        // another index.
        const int label = f.cursorRowLabel();
        f.buffer.resize(80, c.newRows);
        EXPECT_EQ(f.buffer.yBase(), c.yBase);
        EXPECT_EQ(f.buffer.yDisp(), c.yBase);
        EXPECT_EQ(f.buffer.y(), c.y);
        EXPECT_EQ(f.cursorRowLabel(), label);
        EXPECT_EQ(f.buffer.lines().count(), c.count);
        EXPECT_EQ(f.buffer.lines().maxLength(), c.capacity);
        EXPECT_EQ(f.buffer.scrollBottom(), c.newRows - 1);
    }
}

TEST(BufferResizeTest, NewRowsBelowAScreenWithoutScrollbackAreBlank) {
    FilledBuffer f(80, 20, std::nullopt, 0);
    f.buffer.setY(19);
    f.buffer.resize(80, 24);
    EXPECT_EQ((*f.buffer.lines()[23])[0], CharData::Null);
    EXPECT_FALSE(f.buffer.lines()[23]->isWrapped);
}

// Without scrollback, four rows leave at the top when 24 becomes 20 with the cursor on the last
// row. The saved row moves up with its text, from 10 to 6.
TEST(BufferResizeTest, TrimmedRingMovesTheSavedCursor) {
    FilledBuffer f(80, 24, std::nullopt, 0);
    f.buffer.setY(23);
    f.buffer.savedY = 10;
    f.buffer.resize(80, 20);
    EXPECT_EQ(f.buffer.savedY, 6);
}

// With no rows there is no content to follow, so x stays at 70 although the screen is 60 wide. The
// margins are still limited to the last column, 59, and rows filled in later have the new width.
TEST(BufferResizeTest, EmptyBufferOnlyTakesTheNewSize) {
    Buffer buffer(80, 24, 8, 100);
    buffer.setX(70);
    buffer.setMarginLeft(70);
    buffer.resize(60, 30);
    EXPECT_TRUE(buffer.lines().isEmpty());
    EXPECT_EQ(buffer.scrollBottom(), 29);
    EXPECT_EQ(buffer.marginRight(), 59);
    EXPECT_EQ(buffer.marginLeft(), 59);
    EXPECT_EQ(buffer.tabStops.size(), 60u);
    EXPECT_EQ(buffer.x(), 70);
    EXPECT_EQ(buffer.cols(), 60);
    EXPECT_EQ(buffer.rows(), 30);
    buffer.fillViewportRows();
    EXPECT_EQ(buffer.lines()[0]->dataSize(), 60);
}

// An alternate buffer resized before its first use must not keep room for a scrollback.
TEST(BufferResizeTest, EmptyRingTakesTheCapacityOfTheNewHeight) {
    struct Case {
        std::optional<int> scrollback;
        int rows;
        int newRows;
        int capacity;
    };
    // The capacity is the scrollback plus the new height, as in 100 + 10 = 110. No scrollback and
    // a scrollback of 0 both leave just the height.
    for (const Case& c : {Case{std::nullopt, 25, 4, 4}, Case{std::nullopt, 4, 25, 25},
                          Case{100, 24, 10, 110}, Case{0, 24, 10, 10}}) {
        Buffer buffer(80, c.rows, 8, c.scrollback);
        buffer.resize(10, c.newRows);
        EXPECT_EQ(buffer.lines().maxLength(), c.capacity) << c.rows << " to " << c.newRows;
    }
}

TEST(BufferResizeTest, ResizeNeverReportsNarrowRows) {
    FilledBuffer f(40, 10, 20, 5);
    std::string reported;
    // The sink is set before the first resize so that a message from any of the three would be
    // caught.
    f.buffer.logSink = [&reported](std::string_view line) { reported += line; };
    f.buffer.resize(30, 12);
    f.buffer.resize(50, 8);
    f.buffer.resize(45, 8);
    EXPECT_EQ(reported, "");
    // The rows start at 40 cells, stay so at 30 columns, grow to 50, and keep 50 when the screen
    // narrows to 45.
    EXPECT_EQ(f.buffer.lines()[f.buffer.lines().count() - 1]->dataSize(), 50);
}

} // namespace
} // namespace kestrix
