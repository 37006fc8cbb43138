/*
 * Tests the ring of rows behind a buffer: pushing, recycling, trimming, shifting, splicing and
 * changing its capacity. RingFixture records which slots the factory filled and what the push and
 * recycle callbacks reported. Rows are one cell wide, so the whole ring reads as a short string in
 * logical order, oldest first, wherever the start index stands. The ring holds shared pointers,
 * which is why several tests compare row objects as well as their text.
 */
#include "Kestrix/buffer/CircularBufferLineList.h"

#include "Kestrix/buffer/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrix {
namespace {

using test::lineOf;
using test::textOf;

// A ring whose factory makes rows of "?" and which records its callbacks.
struct RingFixture {
    // The factory and the callbacks capture `this`, so a fixture must stay where it was built and
    // not be copied or moved.
    explicit RingFixture(int capacity)
        : ring(capacity, [this](int slot) {
              madeSlots.push_back(slot);
              return lineOf(U"?");
          }) {
        ring.onLineRecycled = [this](bool hadImages) { recycled.push_back(hadImages); };
        ring.onLinePushed = [this](bool hasImages) { pushed.push_back(hasImages); };
    }

    void pushAll(std::u32string_view names) {
        for (const char32_t name : names) {
            ring.push(lineOf(std::u32string(1, name)));
        }
    }

    std::u32string logical() {
        std::u32string out;
        for (int i = 0; i < ring.count(); ++i) {
            out += textOf(*ring[i]);
        }
        return out;
    }

    CircularBufferLineList ring;
    std::vector<int> madeSlots;
    std::vector<bool> recycled;
    std::vector<bool> pushed;
};

TEST(CircularBufferLineListTest, PushOnAFullRingDropsTheOldest) {
    RingFixture f(3);
    f.pushAll(U"ABC");
    EXPECT_TRUE(f.ring.isFull());
    f.pushAll(U"D");
    EXPECT_EQ(f.logical(), U"BCD");
    EXPECT_EQ(f.ring.count(), 3);
    f.pushAll(U"EF");
    EXPECT_EQ(f.logical(), U"DEF");
    // The fourth, fifth and sixth pushes each advance the start by one, and in three slots it
    // comes back to 0.
    EXPECT_EQ(f.ring.startIndex(), 0);
    EXPECT_EQ(f.pushed, std::vector<bool>(6, false));
    // Overwriting the oldest row by a push is not reported as recycling, although the row is gone.
    EXPECT_TRUE(f.recycled.empty());
}

TEST(CircularBufferLineListTest, RecycleReusesTheOldestRowAsTheNewest) {
    RingFixture f(3);
    auto a = lineOf(U"A");
    a->attach(std::make_shared<test::FakeImage>());
    f.ring.push(a);
    f.pushAll(U"BC");
    EXPECT_EQ(f.pushed, (std::vector<bool>{true, false, false}));

    Attribute blue;
    blue.bg = Attribute::Color::ansi256(4);
    f.ring.recycle(blue);
    // The same row object moves from the oldest place to the newest, so anyone who still holds a
    // pointer to it sees the cleared contents.
    EXPECT_EQ(f.ring[2], a);
    EXPECT_EQ(f.logical(), U"BC.");
    EXPECT_EQ((*a)[0].attribute, blue);
    EXPECT_FALSE(a->images.has_value());
    EXPECT_EQ(a->generation, 3u); // attach, then clear
    f.ring.recycle(blue);
    // The flag tells whether the row had images before it was cleared: true for A, false for B.
    EXPECT_EQ(f.recycled, (std::vector<bool>{true, false}));
    EXPECT_EQ(f.logical(), U"C..");
}

TEST(CircularBufferLineListTest, RecycleOnAPartialRingIsReported) {
    RingFixture f(3);
    f.pushAll(U"AB");
    // Capturing starts just before the call, since the refusal shows as a line on standard output.
    // The ring itself must stay as it was.
    testing::internal::CaptureStdout();
    f.ring.recycle(Attribute{});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "can only recycle when the buffer is full\n");
    EXPECT_EQ(f.logical(), U"AB");
    EXPECT_TRUE(f.recycled.empty());
}

TEST(CircularBufferLineListTest, RecyclingAFullRingAllocatesNoRows) {
    RingFixture f(4);
    f.pushAll(U"ABCD");
    std::vector<BufferLine*> objects;
    for (int i = 0; i < 4; ++i) {
        objects.push_back(f.ring[i].get());
    }
    for (int round = 0; round < 9; ++round) {
        f.ring.recycle(Attribute{});
        // Each round moves the oldest object to the end, so after round 5 the last row is
        // objects[5 % 4], the second one.
        EXPECT_EQ(f.ring[3].get(), objects[static_cast<std::size_t>(round % 4)]);
    }
    EXPECT_TRUE(f.madeSlots.empty());
}

TEST(CircularBufferLineListTest, ChangingMaxLengthKeepsLogicalOrder) {
    RingFixture f(5);
    f.pushAll(U"ABCDEFG"); // wraps: CDEFG, startIndex 2
    // Dropping C, D and E leaves F and G, which were pushed after the ring had wrapped.
    f.ring.trimStart(3);
    EXPECT_EQ(f.logical(), U"FG");
    f.ring.setMaxLength(3);
    EXPECT_EQ(f.ring.startIndex(), 0);
    EXPECT_EQ(f.ring.maxLength(), 3);
    EXPECT_EQ(f.logical(), U"FG");
    // Growing must keep the two rows in front so that the next push lands after G.
    f.ring.setMaxLength(6);
    f.pushAll(U"H");
    EXPECT_EQ(f.logical(), U"FGH");
}

TEST(CircularBufferLineListTest, EmptySlotsAreMadeOnFirstRead) {
    RingFixture f(4);
    f.pushAll(U"A");
    // existing() looks without filling the slot, while indexing calls the factory once and keeps
    // the row. Index 2 is also slot 2, because the ring has not wrapped.
    EXPECT_EQ(f.ring.existing(2), nullptr);
    const BufferLinePtr made = f.ring[2];
    EXPECT_EQ(textOf(*made), U"?");
    EXPECT_EQ(f.madeSlots, std::vector<int>{2});
    EXPECT_EQ(f.ring[2], made);
    EXPECT_EQ(f.madeSlots.size(), 1u);
}

TEST(CircularBufferLineListTest, PopAndTrim) {
    RingFixture f(4);
    f.pushAll(U"ABCD");
    EXPECT_EQ(textOf(*f.ring.pop()), U"D");
    f.ring.trimStart(1);
    EXPECT_EQ(f.logical(), U"BC");
    // Asking for more rows than the two that remain empties the ring and does not make the count
    // negative.
    f.ring.trimStart(10);
    EXPECT_TRUE(f.ring.isEmpty());
}

TEST(CircularBufferLineListTest, ShiftElementsRejectsBadArguments) {
    // A start equal to the count, 3, is refused. The target start + offset must be above 0, so
    // moving row 1 to row 0 is refused as well.
    const struct {
        int start;
        int count;
        int offset;
        const char* message;
    } cases[] = {
        {0, -1, 1, "Assertion at start=0 count=-1 offset=1: count < 0\n"},
        {-1, 1, 2, "Assertion at start=-1 count=1 offset=2: start < 0\n"},
        {3, 1, 1, "Assertion at start=3 count=1 offset=1: start >= self.count\n"},
        {0, 1, 0, "Assertion at start=0 count=1 offset=0: start+offset <= 0\n"},
        {1, 1, -1, "Assertion at start=1 count=1 offset=-1: start+offset <= 0\n"},
    };
    for (const auto& c : cases) {
        RingFixture f(5);
        f.pushAll(U"ABC");
        testing::internal::CaptureStdout();
        EXPECT_FALSE(f.ring.shiftElements(c.start, c.count, c.offset));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(f.logical(), U"ABC");
    }
}

TEST(CircularBufferLineListTest, ShiftElementsMovesReferences) {
    RingFixture down(5);
    down.pushAll(U"ABC");
    EXPECT_TRUE(down.ring.shiftElements(1, 2, 1));
    EXPECT_EQ(down.logical(), U"ABBC");
    // Shifting copies pointers, so the gap it opens still shares its row with the one below. Until
    // the gap gets a row of its own, a write to either shows in both.
    EXPECT_EQ(down.ring[1], down.ring[2]);

    RingFixture overflow(4);
    overflow.pushAll(U"ABCD");
    // Moving C and D down by one would need five places, A B C C D, in a ring of four, so the
    // oldest row, A, drops out.
    EXPECT_TRUE(overflow.ring.shiftElements(2, 2, 1));
    EXPECT_EQ(overflow.logical(), U"BCCD");

    RingFixture up(5);
    up.pushAll(U"ABCD");
    EXPECT_TRUE(up.ring.shiftElements(2, 2, -1));
    // C and D move up over B and C, and the old last place keeps its pointer to D.
    EXPECT_EQ(up.logical(), U"ACDD");
}

TEST(CircularBufferLineListTest, SpliceDeletesInsertsAndReportsIndices) {
    RingFixture f(6);
    f.pushAll(U"ABCDE");
    std::vector<int> changed;
    const std::vector<BufferLinePtr> items = {lineOf(U"x")};
    f.ring.splice(1, 2, items, [&changed](int i) { changed.push_back(i); });
    EXPECT_EQ(f.logical(), U"AxDE");
    // An index can be reported more than once. The order fits D and E closing the gap at 1 and 2,
    // moving back to 3 and 2 to make room, and x arriving at 1.
    EXPECT_EQ(changed, (std::vector<int>{1, 2, 3, 2, 1}));
}

TEST(CircularBufferLineListTest, SpliceIntoAFullRingDropsTheOldest) {
    RingFixture f(4);
    f.pushAll(U"ABCD");
    const std::vector<BufferLinePtr> items = {lineOf(U"x")};
    f.ring.splice(3, 1, items, {});
    EXPECT_EQ(f.logical(), U"ABCx");
    // Inserting without deleting would give five rows in four places, so A drops out and the rows
    // before the insertion move up by one.
    f.ring.splice(3, 0, items, {});
    EXPECT_EQ(f.ring.count(), 4);
    EXPECT_EQ(f.logical(), U"BCxx");
}

} // namespace
} // namespace kestrix
