/*
 * Exercises Buffer apart from resizing: tab stops, writing characters at the cursor, reading
 * cells, resets, history size and the count of rows with images. A new Buffer has capacity but no
 * rows, so tests that touch cells call fillViewportRows first. Several tests also push or recycle
 * directly on the ring and then set yBase or yDisp themselves, since the ring does not move them.
 * Row generations serve as evidence of whether a call really changed a row.
 */
#include "Kestrix/buffer/Buffer.h"

#include "Kestrix/buffer/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kestrix {
namespace {

using test::cell;
using test::textOf;

// The span points into the text and does not own it, so the text must outlive the call that uses
// the span. String literals do.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Collects the columns whose flag is set, in ascending order, so that a whole tab layout can be
// compared at once.
std::vector<int> stopsOf(const Buffer& buffer) {
    std::vector<int> stops;
    for (std::size_t i = 0; i < buffer.tabStops.size(); ++i) {
        if (buffer.tabStops[i]) {
            stops.push_back(static_cast<int>(i));
        }
    }
    return stops;
}

TEST(BufferTest, NewBufferHasNoRowsUntilFilled) {
    Buffer buffer(80, 24, 8, 500);
    EXPECT_TRUE(buffer.lines().isEmpty());
    EXPECT_EQ(buffer.lines().maxLength(), 524);
    EXPECT_EQ(buffer.scrollBottom(), 23);
    EXPECT_EQ(buffer.marginRight(), 79);
    EXPECT_TRUE(buffer.hasScrollback);
    EXPECT_EQ(buffer.savedAttr, Attribute{});

    buffer.fillViewportRows();
    EXPECT_EQ(buffer.lines().count(), 24);
    EXPECT_EQ(buffer.lines()[0]->dataSize(), 80);
    EXPECT_EQ((*buffer.lines()[23])[79], CharData{});
    // A second fill adds nothing once the ring holds rows, so the count stays 24.
    buffer.fillViewportRows();
    EXPECT_EQ(buffer.lines().count(), 24);
}

TEST(BufferTest, ScrollbackOfZeroAndNoneShareCapacity) {
    const Buffer zero(80, 24, 8, 0);
    const Buffer none(80, 24, 8, std::nullopt);
    EXPECT_EQ(zero.lines().maxLength(), 24);
    EXPECT_EQ(none.lines().maxLength(), 24);
    EXPECT_TRUE(zero.hasScrollback);
    EXPECT_FALSE(none.hasScrollback);
    Buffer huge(80, 24, 8, 0);
    // The sum 2147483647 + 24 does not fit in an int, so the length has to stop at the largest int
    // and not wrap to a negative value.
    huge.scrollback = 2147483647;
    EXPECT_EQ(huge.getCorrectBufferLength(24), 2147483647);
}

TEST(BufferTest, TabStops) {
    Buffer buffer(80, 24, 8, 500);
    EXPECT_EQ(stopsOf(buffer), (std::vector<int>{0, 8, 16, 24, 32, 40, 48, 56, 64, 72}));
    // The last stop is at 72, so from 75 the search ends at the last column, 79.
    EXPECT_EQ(buffer.nextTabStop(false, 75), 79);
    EXPECT_EQ(buffer.nextTabStop(false, 9), 16);
    EXPECT_EQ(buffer.nextTabStop(false, 79), 79);
    EXPECT_EQ(buffer.previousTabStop(3), 0);
    EXPECT_EQ(buffer.previousTabStop(17), 16);
    // The search is strict: standing on the stop at 16 gives the one before it, 8.
    EXPECT_EQ(buffer.previousTabStop(16), 8);

    buffer.setX(20);
    EXPECT_EQ(buffer.nextTabStop(), 24);
    EXPECT_EQ(buffer.previousTabStop(), 16);
    buffer.setMarginRight(22);
    // With the flag set the right margin limits the result: the next stop from 20 is 24, but the
    // margin at 22 comes first.
    EXPECT_EQ(buffer.nextTabStop(true), 22);

    buffer.tabClear(24);
    buffer.tabSet(30);
    // Column 80 is one past the last, so the call is ignored and the flags keep their size of 80.
    buffer.tabSet(80);
    EXPECT_EQ(buffer.nextTabStop(false, 20), 30);
    EXPECT_EQ(buffer.tabStops.size(), 80u);
}

TEST(BufferTest, TabStopsContinueIntoNewColumns) {
    Buffer buffer(20, 5, 8, std::nullopt);
    buffer.fillViewportRows();
    buffer.resize(40, 5);
    // Called after the resize with the old column count, this continues the spacing from the last
    // stop before column 20: 16 leads to 24 and 32.
    buffer.setupTabStops(20, 8);
    EXPECT_EQ(stopsOf(buffer), (std::vector<int>{0, 8, 16, 24, 32}));

    Buffer custom(20, 5, 8, std::nullopt);
    custom.tabClear(8);
    custom.tabClear(16);
    custom.tabSet(5);
    custom.fillViewportRows();
    custom.resize(30, 5);
    // The last remaining stop is 5, so the new stops are 13, 21 and 29. Column 13 lies inside the
    // old width, so the count starts at the stop and not at column 20.
    custom.setupTabStops(20, 8);
    EXPECT_EQ(stopsOf(custom), (std::vector<int>{0, 5, 13, 21, 29}));
}

TEST(BufferTest, InsertCharacterAtTheRightEdge) {
    Buffer buffer(10, 3, 8, std::nullopt);
    buffer.fillViewportRows();
    buffer.setX(9);
    // A character of width 2 does not fit in the last column. Nothing is written, which the
    // unchanged generation confirms, and the cursor stays.
    buffer.insertCharacter(cell(0x4E2D, 2));
    EXPECT_EQ(buffer.x(), 9);
    EXPECT_EQ(buffer.lines()[0]->generation, 0u);

    buffer.insertCharacter(cell(U'a'));
    // x may stand at 10, one past the last column, after the last cell is written. The next
    // character here then overwrites column 9 and does not start a new row.
    EXPECT_EQ(buffer.x(), 10);
    buffer.insertCharacter(cell(U'b'));
    EXPECT_EQ(buffer.x(), 10);
    EXPECT_EQ((*buffer.lines()[0])[9].code, U'b');
}

TEST(BufferTest, InsertWideCharacterWritesPlaceholder) {
    Buffer buffer(10, 3, 8, 5);
    buffer.fillViewportRows();
    buffer.setY(1);
    buffer.setX(3);
    buffer.insertCharacter(cell(0x4E2D, 2));
    EXPECT_EQ(buffer.x(), 5);
    const BufferLine& line = *buffer.lines()[1];
    EXPECT_EQ(line[3].width, 2);
    // The second half of a wide character is a cell with code 0 and width 0, which tells it apart
    // from an empty cell of width 1.
    EXPECT_EQ(line[4], (CharData{0, 0, {}, Attribute::empty}));
    EXPECT_EQ(line.generation, 2u);
    EXPECT_EQ(textOf(*buffer.lines()[0]), U"..........");
}

TEST(BufferTest, InsertAsciiRunStopsAtTheEdge) {
    Buffer buffer(10, 3, 8, std::nullopt);
    buffer.fillViewportRows();
    Attribute bold;
    bold.style = CharacterStyle(CharacterStyle::bold);
    buffer.setX(6);
    // The return value is the number of bytes stored: from column 6 of 10 just four fit. The
    // caller has to deal with the rest, and at x = 10 the answer is 0.
    EXPECT_EQ(buffer.insertAsciiRun(bytesOf("0123456789"), bold), 4);
    EXPECT_EQ(buffer.x(), 10);
    EXPECT_EQ(textOf(*buffer.lines()[0]), U"......0123");
    EXPECT_EQ((*buffer.lines()[0])[9].attribute, bold);
    EXPECT_EQ(buffer.insertAsciiRun(bytesOf("x"), bold), 0);
    buffer.setX(0);
    EXPECT_EQ(buffer.insertAsciiRun(bytesOf(""), bold), 0);
    EXPECT_EQ(buffer.x(), 0);
}

TEST(BufferTest, GetCharReadsTheViewportAndClampsColumns) {
    Buffer buffer(10, 3, 8, 10);
    buffer.fillViewportRows();
    buffer.lines()[1]->set(2, cell(U'q'));
    EXPECT_EQ(buffer.getChar(Position{2, 1}).code, U'q');
    EXPECT_EQ(buffer.getCharAtBufferRelative(Position{2, 1}).code, U'q');
    EXPECT_EQ(buffer.getChar(Position{10, 1}), CharData::Null);
    EXPECT_EQ(buffer.getChar(Position{-1, 1}), CharData::Null);
    buffer.lines().push(buffer.getBlankLine(Attribute{}));
    // Screen row 0 now shows ring row 1, so the same cell is found one row higher. The ring holds
    // up to 13 rows, so the push before this dropped none.
    buffer.setYDisp(1);
    EXPECT_EQ(buffer.getChar(Position{2, 0}).code, U'q');
}

TEST(BufferTest, NegativeSettersAreIgnored) {
    Buffer buffer(10, 3, 8, 10);
    buffer.setYDisp(2);
    buffer.setYDisp(-1);
    buffer.setX(-1);
    buffer.setY(-3);
    buffer.setScrollTop(-1);
    buffer.setScrollBottom(-1);
    buffer.setMarginLeft(-1);
    EXPECT_EQ(buffer.yDisp(), 2);
    EXPECT_EQ(buffer.x(), 0);
    EXPECT_EQ(buffer.y(), 0);
    EXPECT_EQ(buffer.scrollTop(), 0);
    EXPECT_EQ(buffer.scrollBottom(), 2);
    // Unlike the setters above, the left margin takes the negative value as given.
    EXPECT_EQ(buffer.marginLeft(), -1);
}

TEST(BufferTest, ChangeHistorySizeForgetsTheOldestRows) {
    Buffer buffer(80, 24, 8, 500);
    buffer.fillViewportRows();
    // 24 + 500 rows fill the capacity of 524 exactly, which puts the first screen row at index
    // 500.
    for (int i = 0; i < 500; ++i) {
        buffer.lines().push(buffer.getBlankLine(Attribute{}));
    }
    buffer.setYBase(500);
    buffer.setYDisp(500);
    buffer.savedY = 3;
    const BufferLinePtr firstScreenRow = buffer.lines()[500];

    // Capacity falls to 24, so the 500 oldest rows go and both offsets drop by 500 to 0. The saved
    // row would be 3 - 500 and is held at 0. Comparing pointers proves that the rows themselves
    // were kept and not copied.
    buffer.changeHistorySize(std::nullopt);
    EXPECT_EQ(buffer.lines().maxLength(), 24);
    EXPECT_EQ(buffer.lines().count(), 24);
    EXPECT_EQ(buffer.yBase(), 0);
    EXPECT_EQ(buffer.yDisp(), 0);
    EXPECT_EQ(buffer.savedY, 0);
    EXPECT_EQ(buffer.lines()[0], firstScreenRow);
    EXPECT_FALSE(buffer.hasScrollback);

    buffer.changeHistorySize(100);
    EXPECT_EQ(buffer.lines().maxLength(), 124);
    EXPECT_EQ(buffer.lines()[0], firstScreenRow);
}

TEST(BufferTest, ClearAndSoftReset) {
    Buffer buffer(10, 4, 8, 10);
    buffer.fillViewportRows();
    buffer.setX(3);
    buffer.setY(2);
    buffer.setScrollTop(1);
    buffer.setMarginLeft(2);
    buffer.savedX = 5;
    buffer.savedWraparound = true;
    buffer.savedAttr.style = CharacterStyle(CharacterStyle::bold);
    buffer.tabClear(8);

    // A soft reset restores the saved cursor state and the left margin but leaves the cursor and
    // the scroll region alone. The full clear below resets those too and drops the rows.
    buffer.softReset();
    EXPECT_EQ(buffer.savedX, 0);
    EXPECT_FALSE(buffer.savedWraparound);
    EXPECT_EQ(buffer.savedAttr, Attribute{});
    EXPECT_EQ(buffer.marginLeft(), 0);
    EXPECT_EQ(buffer.x(), 3);
    EXPECT_EQ(buffer.scrollTop(), 1);

    buffer.clear();
    EXPECT_TRUE(buffer.lines().isEmpty());
    EXPECT_EQ(buffer.lines().maxLength(), 14);
    EXPECT_EQ(buffer.x(), 0);
    EXPECT_EQ(buffer.y(), 0);
    EXPECT_EQ(buffer.scrollTop(), 0);
    EXPECT_EQ(buffer.scrollBottom(), 3);
    // Tab stops survive a clear, so the stop removed at column 8 does not come back.
    EXPECT_FALSE(buffer.tabStops[8]);
}

TEST(BufferTest, ImageRowsAreCountedThroughTheRing) {
    Buffer buffer(10, 2, 8, std::nullopt);
    buffer.fillViewportRows();
    const auto image = std::make_shared<test::FakeImage>();
    buffer.attachImage(image, 0);
    buffer.attachImage(image, 0);
    // The count is of rows and not of images: two images on row 0 count once.
    EXPECT_EQ(buffer.linesWithImagesCount(), 1);
    EXPECT_TRUE(buffer.hasAnyImages());
    EXPECT_EQ(buffer.lines()[0]->images->size(), 2u);

    // The ring holds two rows and is full, as recycling requires. Row 0 is wiped and reused as the
    // newest row, and its images must leave the count.
    buffer.lines().recycle(Attribute{});
    EXPECT_FALSE(buffer.hasAnyImages());

    buffer.attachImage(image, 1);
    const std::uint64_t before = buffer.lines()[1]->generation;
    buffer.clearImagesFromLine(1);
    // The second call finds no images and must neither lower the count again nor raise the
    // generation.
    buffer.clearImagesFromLine(1);
    EXPECT_EQ(buffer.linesWithImagesCount(), 0);
    EXPECT_EQ(buffer.lines()[1]->generation, before + 1);

    auto withImage = buffer.getBlankLine(Attribute{});
    withImage->attach(image);
    // The row arrives with its image already attached, so the count has to be raised by the push
    // itself and not by attachImage.
    buffer.lines().push(withImage);
    EXPECT_EQ(buffer.linesWithImagesCount(), 1);
}

TEST(BufferTest, NullCellAndBlankLine) {
    // The null cell holds a space, code 32, while the cells of a blank line hold code 0.
    EXPECT_EQ(Buffer::getNullCell(), (CharData{32, 1, {}, Attribute::empty}));
    Attribute red;
    red.fg = Attribute::Color::ansi256(1);
    EXPECT_EQ(Buffer::getNullCell(red).attribute, red);
    const Buffer buffer(7, 2, 8, std::nullopt);
    const BufferLinePtr blank = buffer.getBlankLine(red, true);
    EXPECT_EQ(blank->dataSize(), 7);
    EXPECT_TRUE(blank->isWrapped);
    EXPECT_EQ((*blank)[6], (CharData{0, 1, {}, red}));
}

} // namespace
} // namespace kestrix
