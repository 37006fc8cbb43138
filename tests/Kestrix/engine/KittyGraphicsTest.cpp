/*
 * Drives a Terminal with Kitty graphics escape sequences and checks what comes back and what state
 * is left. Most tests build a Fixture, feed it command bytes, and compare the replies captured by
 * the delegate, the images the delegate was asked to create, and the cursor. State is read from
 * two places that have to agree: the records in kittyGraphicsState and the images attached to
 * buffer lines. Tables of cases get a new terminal per case where leftovers would matter. The last
 * two tests call the graphics handler and the control parser directly.
 */
#include "KittyTestSupport.h"

#include "Kestrix/engine/KittyLineImages.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace kestrix;
using namespace kestrix::test;

namespace {

// A 2 x 1 image at 24 bits needs 2 * 1 * 3 = 6 bytes, so this payload fits s=2,v=1 exactly. The
// next two are one byte short and one byte long, and both have to be refused.
const std::string rgb6 = base64(std::vector<uint8_t>{1, 2, 3, 4, 5, 6});
const std::string rgb5 = base64(std::vector<uint8_t>{1, 2, 3, 4, 5});
const std::string rgb7 = base64(std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7});

// Builds the expected reply in its 7-bit form: ESC _ G, the body, then ESC \. The 8-bit form is
// spelled out by hand in the one test that turns send8bit on.
std::string apc(std::string_view body) {
    return "\x1b_G" + std::string(body) + "\x1b\\";
}

// Reads the image table itself, so an image that is on screen but was never stored, or has been
// evicted, does not appear here.
std::set<uint32_t> storedIds(const Terminal& terminal) {
    std::set<uint32_t> ids;
    for (const auto& [id, image] : terminal.kittyGraphicsState.imagesById) {
        ids.insert(id);
    }
    return ids;
}

// Covers the records of both buffers and includes virtual placements, which lineKeys cannot see
// because they put nothing on the lines.
std::set<std::pair<uint32_t, uint32_t>> recordKeys(const Terminal& terminal) {
    std::set<std::pair<uint32_t, uint32_t>> keys;
    for (const auto& [key, record] : terminal.kittyGraphicsState.placementsByKey) {
        keys.emplace(key.imageId, key.placementId);
    }
    return keys;
}

// The placement keys of the Kitty line images of a buffer, each once.
std::set<std::pair<uint32_t, uint32_t>> lineKeys(Buffer& buffer) {
    // Going through a set folds the several pieces an image may have on different lines into one
    // key.
    std::set<std::pair<uint32_t, uint32_t>> keys;
    for (int i = 0; i < buffer.lines().count(); ++i) {
        const BufferLine& line = *buffer.lines()[i];
        for (const TerminalImagePtr& image :
             line.images.value_or(std::vector<TerminalImagePtr>{})) {
            // Images without Kitty placement data, such as Sixel ones, give null here and are
            // skipped.
            if (const KittyPlacementImage* kitty = std::as_const(*image).kittyPlacement()) {
                // An image shown without any id counts as {0, 0}. The transmit-and-display test
                // relies on this to see its anonymous image next to {3, 1}.
                keys.emplace(kitty->kittyImageId.value_or(0), kitty->kittyPlacementId.value_or(0));
            }
        }
    }
    return keys;
}

struct Fixture {
    explicit Fixture(int cols = 20, int rows = 10, TerminalOptions options = {}) {
        // The size arguments overwrite whatever cols and rows the passed options hold; the other
        // options, such as the cache limit, go through unchanged.
        options.cols = cols;
        options.rows = rows;
        terminal = std::make_unique<Terminal>(&delegate, options);
    }
    std::string feed(std::string_view bytes) {
        // Earlier replies are dropped first, so the result holds just the answers to these bytes.
        delegate.sent.clear();
        terminal->feed(bytes);
        return replies(delegate);
    }
    // Column, then row, both counted from zero: after ESC [3;4H this gives "3,2".
    std::string cursor() const {
        const auto [x, y] = terminal->getCursorLocation();
        return std::to_string(x) + "," + std::to_string(y);
    }
    // A 2 x 1 RGB image stored under the id.
    void store(uint32_t id) { feed(kitty("a=t,q=2,f=24,s=2,v=1,i=" + std::to_string(id), rgb6)); }
    // A 20 x 20 pixel image (2 x 1 cells) placed at a cell, stored under the id.
    void place(uint32_t id, uint32_t placement, int col, int row, std::string extra = "") {
        // The cursor sequence takes the row first and counts from one, hence the swap and the + 1.
        // The cursor is left wherever the placement puts it, so tests that depend on it move it
        // again afterwards.
        feed("\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H");
        feed(kitty("a=T,q=2,f=32,s=20,v=20,i=" + std::to_string(id) +
                       ",p=" + std::to_string(placement) + extra,
                   base64(solidRgba(20, 20, {255, 0, 0, 255}))));
    }

    // Declared before the terminal because the terminal is given a pointer to it: members are
    // built in this order and destroyed in reverse, so the delegate outlives the terminal.
    ImageDelegate delegate;
    std::unique_ptr<Terminal> terminal;
};

} // namespace

TEST(KittyGraphicsTest, CommandsAnswerAndStore) {
    struct Case {
        std::string input;
        std::string replies;
        std::set<uint32_t> stored;
    };
    const std::string png = base64(encodePng(3, 2, {0, 255, 0, 255}));
    const std::vector<uint8_t> rgba = solidRgba(2, 2, {9, 8, 7, 255});
    const std::string zlibbed = base64(zlibCompress(rgba));
    // A zlib stream ends in a four-byte Adler-32 checksum. Cutting four bytes keeps the compressed
    // data whole and removes just that trailer, so the case proves that an incomplete stream is
    // refused even when its pixels could be decoded.
    std::vector<uint8_t> cut = zlibCompress(rgba);
    cut.resize(cut.size() - 4);
    const std::vector<Case> cases{
        {apc(""), apc(";EINVAL: bad payload"), {}},
        {kitty("a=t,f=24,s=2,v=1,i=5", rgb6), apc("i=5;OK"), {5}},
        {kitty("a=t,f=24,s=2,v=1,I=7", rgb6), apc("i=1,I=7;OK"), {1}},
        {kitty("a=t,f=24,s=2,v=1,I=7,p=3", rgb6), apc("i=1,I=7,p=3;OK"), {1}},
        {kitty("a=t,f=24,s=2,v=1,i=5", rgb5), apc("i=5;EINVAL: bad payload"), {}},
        {kitty("a=t,f=24,s=2,v=1,i=5", rgb7), apc("i=5;EINVAL: bad payload"), {}},
        {kitty("a=t,f=24,s=2,v=1,i=5,q=1", rgb5), "", {}},
        {kitty("a=t,f=24,s=2,v=1,i=5,q=2", rgb6), "", {5}},
        {kitty("a=t,f=24,s=+2,v=1,i=+5", rgb6), apc("i=5;OK"), {5}},
        {kitty("a=t,f=24,s=2,v=1,i=5x", rgb6), "", {}},
        {kitty("a=t,f=24,s=2,v=1,i=0", rgb6), "", {}},
        {kitty("a=t,f=24,s=2,v=1,i=4294967296", rgb6), "", {}},
        {kitty("a=t,f=24,s=2,v=1,i=4294967295", rgb6), apc("i=4294967295;OK"), {4294967295}},
        {kitty("a=t,f=24,s=2,v=1,i=5,I=7", rgb6),
         apc("i=5;EINVAL: i and I are mutually exclusive"),
         {}},
        {kitty("a=x,I=4", rgb6), apc("I=4;EINVAL: unsupported action"), {}},
        {kitty("a=q,f=24,s=2,v=1,i=3,p=4", rgb6), apc("i=3,p=4;OK"), {}},
        {kitty("a=q,f=24,s=2,v=1,i=3", rgb5), apc("i=3;EINVAL: bad payload"), {}},
        {kitty("a=p,i=9"), apc("i=9;ENOENT: image not found"), {}},
        {kitty("a=t,t=x,i=5", rgb6), apc("i=5;ENOTSUP: unsupported transmission"), {}},
        {kitty("a=t,f=32,s=2,v=2,o=z,i=5", zlibbed), apc("i=5;OK"), {5}},
        {kitty("a=t,f=32,s=2,v=2,o=z,i=5", base64(cut)), apc("i=5;EINVAL: bad payload"), {}},
        {kitty("a=t,f=32,s=2,v=2,o=x,i=5", zlibbed), apc("i=5;EINVAL: bad payload"), {}},
        {kitty("a=t,f=32,s=10001,v=1,i=5", rgb6), apc("i=5;EINVAL: bad payload"), {}},
        {kitty("a=t,f=32,s=0,v=1,i=5", rgb6), apc("i=5;EINVAL: bad payload"), {}},
        {kitty("a=t,f=100,i=5", png), apc("i=5;OK"), {5}},
        {kitty("a=t,f=100,i=5", base64(encodePng(10001, 1, {0, 0, 0, 255}))),
         apc("i=5;EINVAL: bad payload"),
         {}},
        {kitty("a=t,f=100,i=5", base64(encodePng(10000, 1, {0, 0, 0, 255}))), apc("i=5;OK"), {5}},
        {kitty("a=t,f=7,i=5", rgb6), apc("i=5;EINVAL: bad payload"), {}},
        // Chunks: the first chunk's keys decide; an empty first chunk is allowed.
        {kitty("a=t,f=24,s=2,v=1,i=5,m=1", rgb6.substr(0, 4)) + kitty("m=0", rgb6.substr(4)),
         apc("i=5;OK"),
         {5}},
        {kitty("a=t,f=24,s=2,v=1,i=5,m=1") + kitty("m=1", rgb6) + kitty("a=q,i=9,m=0"),
         apc("i=5;OK"),
         {5}},
        {kitty("a=t,q=1,f=24,s=2,v=1,i=5,m=1", rgb5) + kitty("m=0"), "", {}},
        // A delete drops an open transfer unprocessed.
        {kitty("a=t,f=24,s=2,v=1,i=5,m=1", rgb6) + kitty("a=d") +
             kitty("a=t,f=24,s=2,v=1,i=6", rgb6),
         apc("i=6;OK"),
         {6}},
        // m is kept only for the direct medium.
        {kitty("a=t,t=f,i=5,m=1", base64("/etc/hostname")), apc("i=5;EINVAL: bad payload"), {}},
    };
    for (const Case& c : cases) {
        // A new terminal per row keeps ids, stored images and any open transfer from leaking into
        // the next one.
        Fixture f;
        EXPECT_EQ(f.feed(c.input), c.replies) << c.input.substr(0, 80);
        EXPECT_EQ(storedIds(*f.terminal), c.stored) << c.input.substr(0, 80);
    }
}

TEST(KittyGraphicsTest, EightBitRepliesAndAllocatedIds) {
    Fixture f;
    f.terminal->send8bit = true;
    // With send8bit the reply opens with the single byte 0x9f and closes with 0x9c in place of the
    // two-byte ESC forms. The G after \x9f is not a hex digit, so it ends the escape.
    EXPECT_EQ(f.feed(kitty("a=t,f=24,s=2,v=1,I=7", rgb6)), "\x9fGi=1,I=7;OK\x9c");
    f.terminal->send8bit = false;
    EXPECT_EQ(f.feed(kitty("a=t,f=24,s=2,v=1,I=8", rgb6)), apc("i=2,I=8;OK"));
    // A put through the number finds the allocated id.
    EXPECT_EQ(f.feed(kitty("a=p,I=7,p=4")), apc("i=1,I=7,p=4;OK"));
    // A number the table lacks falls back to the i of a stored image.
    EXPECT_EQ(f.feed(kitty("a=p,I=99,i=2")), apc("i=2;OK"));
}

TEST(KittyGraphicsTest, TransmitAndDisplayHandsThePixelsToTheDelegate) {
    Fixture f;
    EXPECT_EQ(f.feed(kitty("a=T,f=24,s=2,v=1", rgb6)), "");
    EXPECT_TRUE(storedIds(*f.terminal).empty());
    ASSERT_EQ(f.delegate.created.size(), 1U);
    // The delegate gets four bytes per pixel: the RGB input is widened with an alpha of 255.
    EXPECT_EQ(f.delegate.created[0].bytes, (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
    // The context describes the placement being made and has to be gone once the command ends;
    // otherwise a later image could be taken for a Kitty placement.
    EXPECT_FALSE(f.terminal->kittyPlacementContext.has_value());

    const std::string png = base64(encodePng(30, 40, {0, 0, 255, 255}));
    EXPECT_EQ(f.feed(kitty("a=T,f=100,i=3,p=1,c=4,z=-1", png)), apc("i=3,p=1;OK"));
    ASSERT_EQ(f.delegate.created.size(), 2U);
    const CreatedImage& shown = f.delegate.created[1];
    EXPECT_TRUE(shown.isPng);
    ASSERT_TRUE(shown.context);
    EXPECT_EQ(shown.context->imageId, 3U);
    EXPECT_EQ(shown.context->placementId, 1U);
    EXPECT_EQ(shown.context->zIndex, -1);
    // Just c=4 was sent, so the width is a request in cells while the height stays at its default
    // and the aspect ratio is kept.
    EXPECT_EQ(shown.context->widthRequest, (ImageSizeRequest{ImageSizeRequest::Kind::cells, 4}));
    EXPECT_EQ(shown.context->heightRequest, ImageSizeRequest{});
    EXPECT_TRUE(shown.context->preserveAspectRatio);
    EXPECT_EQ(recordKeys(*f.terminal), (std::set<std::pair<uint32_t, uint32_t>>{{3, 1}}));

    // A new transmit of image 3 leaves its placement showing; a put shows the new pixels.
    f.feed(kitty("a=t,q=2,f=24,s=2,v=1,i=3", rgb6));
    // {0, 0} is the anonymous image from the start of the test, and {3, 1} has survived the
    // replacement of image 3's data.
    EXPECT_EQ(lineKeys(f.terminal->buffer()),
              (std::set<std::pair<uint32_t, uint32_t>>{{0, 0}, {3, 1}}));
    f.feed(kitty("a=p,q=2,i=3,p=1"));
    EXPECT_FALSE(f.delegate.created.back().isPng);
    // Placing the same key again leaves one placement.
    EXPECT_EQ(f.terminal->kittyGraphicsState.placementsByKey.size(), 1U);
}

// Crop rules: zero or missing w and h mean the rest of the image, a size that is too large is cut
// at the edge, a negative origin counts as 0, and an origin at or past the edge is an error.
// Pixels are numbered row by row, so the pixel at x, y has red value y * 4 + x.
TEST(KittyGraphicsTest, CropsTheSourceRectangle) {
    struct Case {
        std::string keys;
        std::string reply;
        int width;
        int height;
    };
    // 4 x 2 pixels, each pixel's red channel its index.
    std::vector<uint8_t> pixels;
    for (uint8_t i = 0; i < 8; ++i) {
        pixels.insert(pixels.end(), {i, 0, 0, 255});
    }
    // On the 4 x 2 image, x=2,w=99 leaves columns 2 and 3, giving 2 x 2, while x=4 is one past the
    // last column and is refused. c=2 changes the displayed size, not the pixels handed over, so
    // the width stays 4.
    const std::vector<Case> cases{
        {"x=1,y=1,w=2", "Gi=1;OK", 2, 1}, {"x=0,y=0,w=0,h=0,c=2", "Gi=1;OK", 4, 2},
        {"x=2,w=99", "Gi=1;OK", 2, 2},    {"x=4", "Gi=1;EINVAL: bad crop", 0, 0},
        {"y=-3,h=1", "Gi=1;OK", 4, 1},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.feed(kitty("a=t,q=2,f=32,s=4,v=2,i=1", base64(pixels)));
        // The replies in the table start with G, which apc adds by itself, so the first character
        // is dropped.
        EXPECT_EQ(f.feed(kitty("a=p,i=1," + c.keys)), apc(c.reply.substr(1))) << c.keys;
        // A width of 0 marks a refused crop, for which the delegate must not have been asked for
        // an image.
        if (c.width == 0) {
            EXPECT_TRUE(f.delegate.created.empty());
            continue;
        }
        ASSERT_EQ(f.delegate.created.size(), 1U) << c.keys;
        EXPECT_EQ(f.delegate.created[0].width, c.width) << c.keys;
        EXPECT_EQ(f.delegate.created[0].height, c.height) << c.keys;
    }
    Fixture f;
    f.feed(kitty("a=t,q=2,f=32,s=4,v=2,i=1", base64(pixels)));
    f.feed(kitty("a=p,q=2,i=1,x=1,y=1,w=2"));
    // x=1,y=1,w=2 starts at index 1 * 4 + 1 = 5, so pixels 5 and 6 are expected.
    EXPECT_EQ(f.delegate.created[0].bytes, (std::vector<uint8_t>{5, 0, 0, 255, 6, 0, 0, 255}));
    // A PNG is decoded to pixels for cropping.
    f.feed(kitty("a=t,q=2,f=100,i=2", base64(encodePng(3, 3, {0, 200, 0, 255}))));
    EXPECT_EQ(f.feed(kitty("a=p,i=2,w=1,h=1")), apc("i=2;OK"));
    EXPECT_EQ(f.delegate.created.back().bytes, (std::vector<uint8_t>{0, 200, 0, 255}));
}

// The cursor ends right of the image by its columns and below its top by its rows, held inside the
// screen. With 10 x 20 cells and no keys, 100 x 50 pixels take 10 columns and 2.5, rounded up to
// 3, rows: from 2,3 to 12,6. X=5 makes it 105 pixels, so 11 columns and 13,6. r=1 scales the width
// to 40 pixels, so 4 columns and 6,4. C=1 leaves the cursor alone.
TEST(KittyGraphicsTest, CursorAfterPlacement) {
    struct Case {
        std::string keys;
        std::optional<std::pair<int, int>> cellSize;
        std::string cursor;
    };
    // A 100 x 50 image placed at column 2, row 3 of a 30 x 8 screen.
    const std::vector<Case> cases{
        {"c=10,r=5", std::pair(10, 20), "12,7"},
        {"c=10,r=2", std::pair(10, 20), "12,5"},
        {"c=40,r=2", std::pair(10, 20), "29,5"},
        {"", std::pair(10, 20), "12,6"},
        {"X=5", std::pair(10, 20), "13,6"},
        {"X=5,Y=30", std::pair(10, 20), "13,7"},
        {"r=1", std::pair(10, 20), "6,4"},
        {"C=1,c=3,r=3", std::pair(10, 20), "2,3"},
        // Without a cell size the cursor goes down by index, scrolling at the bottom.
        {"c=10,r=5", std::nullopt, "12,7"},
    };
    const std::string image = base64(solidRgba(100, 50, {1, 1, 1, 255}));
    for (const Case& c : cases) {
        Fixture f(30, 8);
        // Set before anything is fed, because the placement is laid out with the cell size the
        // delegate reports; nullopt selects the path that has no cell size.
        f.delegate.cellSize = c.cellSize;
        f.feed("\x1b[4;3H");
        f.feed(kitty("a=T,q=2,f=32,s=100,v=50," + c.keys, image));
        EXPECT_EQ(f.cursor(), c.cursor) << c.keys;
    }
}

// A virtual placement notes the cursor cell and the requested size, but draws nothing and does not
// move the cursor. Without p, repeated puts do not replace one another: they receive placement ids
// 1, 2 and 3.
TEST(KittyGraphicsTest, VirtualPlacementsAreRecordsOnly) {
    Fixture f;
    f.store(7);
    f.feed("\x1b[3;4H");
    for (int i = 0; i < 3; ++i) {
        f.feed(kitty("a=p,q=2,U=1,i=7,c=4,r=2"));
    }
    f.feed(kitty("a=p,q=2,U=1,i=7,p=50"));
    EXPECT_EQ(recordKeys(*f.terminal),
              (std::set<std::pair<uint32_t, uint32_t>>{{7, 1}, {7, 2}, {7, 3}, {7, 50}}));
    const KittyPlacementRecord& record = f.terminal->kittyGraphicsState.placementsByKey.at({7, 1});
    EXPECT_TRUE(record.isVirtual);
    EXPECT_EQ(record.col, 3);
    EXPECT_EQ(record.row, 2);
    EXPECT_EQ(record.cols, 4);
    EXPECT_TRUE(f.delegate.created.empty());
    EXPECT_EQ(f.cursor(), "3,2");
    EXPECT_EQ(f.feed(kitty("a=p,U=1,i=7,P=7,Q=1")),
              apc("i=7;EINVAL: virtual placement cannot refer to parent"));
}

// Lowercase selectors remove placements and keep the image data. Uppercase ones also free every
// stored image left without a placement, even one the selector did not name: d=N,I=40 matches
// nothing, yet image 12 goes. Cell positions count from one, so x=5,y=3 hits the placement at 4,2.
TEST(KittyGraphicsTest, DeleteSelectors) {
    using Keys = std::set<std::pair<uint32_t, uint32_t>>;
    struct Case {
        std::string keys;
        std::string reply;
        Keys remaining;
        std::set<uint32_t> stored;
    };
    // Placements (image, placement) at (col, row), each 2 x 1 cells: (5,1) at 0,0; (5,2) at 4,2;
    // (6,1) at 8,2 with z=3; (9,1) at 0,5. Image 12 is stored and used by nothing.
    const Keys all{{5, 1}, {5, 2}, {6, 1}, {9, 1}};
    const std::set<uint32_t> images{5, 6, 9, 12};
    // A missing z counts as 0, so d=z spares just the z=3 placement and d=q,x=9,y=3 finds nothing.
    // Range bounds may come in either order: x=9,y=6 removes images 6 to 9. An upper bound beyond
    // 32 bits still covers all ids. A refused delete changes nothing.
    const std::vector<Case> cases{
        {"d=a", "", {}, images},
        {"d=A", "", {}, {}},
        {"d=i,i=5", "", {{6, 1}, {9, 1}}, images},
        {"d=I,i=5,p=2", "", {{5, 1}, {6, 1}, {9, 1}}, {5, 6, 9}},
        {"d=n,I=40", "", all, images},
        {"d=N,I=40", "", all, {5, 6, 9}},
        {"d=p,x=5,y=3", "", {{5, 1}, {6, 1}, {9, 1}}, images},
        {"d=q,x=9,y=3,z=3", "", {{5, 1}, {5, 2}, {9, 1}}, images},
        {"d=q,x=9,y=3", "", all, images},
        {"d=x,x=2", "", {{5, 2}, {6, 1}}, images},
        {"d=y,y=3", "", {{5, 1}, {9, 1}}, images},
        {"d=z", "", {{6, 1}}, images},
        {"d=Z,z=3", "", {{5, 1}, {5, 2}, {9, 1}}, {5, 9}},
        {"d=r,x=9,y=6", "", {{5, 1}, {5, 2}}, images},
        {"d=R,x=1,y=99999999999", "", {}, {}},
        {"d=c", "", {{5, 2}, {6, 1}, {9, 1}}, images},
        {"d=p,x=0,y=3", apc(";EINVAL: missing cell position"), all, images},
        {"d=i", apc(";EINVAL: missing image id"), all, images},
        {"d=n", apc(";EINVAL: missing image number"), all, images},
        {"d=x", apc(";EINVAL: missing column"), all, images},
        {"d=y,x=3", apc(";EINVAL: missing row"), all, images},
        {"d=r,x=3", apc(";EINVAL: missing id range"), all, images},
        {"d=b", apc(";EINVAL: unsupported delete"), all, images},
        {"d=b,q=1", "", all, images},
    };
    for (const Case& c : cases) {
        Fixture f(20, 8);
        f.place(5, 1, 0, 0);
        f.place(5, 2, 4, 2);
        f.place(6, 1, 8, 2, ",z=3");
        f.place(9, 1, 0, 5);
        f.store(12);
        // d=c acts on the cell under the cursor, so the cursor goes home, onto placement (5,1).
        f.feed("\x1b[1;1H");
        ASSERT_EQ(recordKeys(*f.terminal), all);
        EXPECT_EQ(f.feed(kitty("a=d," + c.keys)), c.reply) << c.keys;
        // Records and line images are checked against the same set: a delete that updated just one
        // of them would leave a ghost on screen or a record without an image.
        EXPECT_EQ(recordKeys(*f.terminal), c.remaining) << c.keys;
        EXPECT_EQ(lineKeys(f.terminal->buffer()), c.remaining) << c.keys;
        EXPECT_EQ(storedIds(*f.terminal), c.stored) << c.keys;
    }
}

TEST(KittyGraphicsTest, DeleteOnScreenLeavesScrollbackAndFreesOnlyUnusedImages) {
    Fixture f(20, 4);
    f.place(5, 1, 0, 0);
    // Four line feeds on the last of four rows scroll the screen by its full height, which moves
    // placement (5,1) into the scrollback.
    f.feed("\x1b[4;1H\n\n\n\n");
    f.place(6, 1, 0, 1);
    // Forgets the changes made by the setup, so lookChanged can be true only because of the
    // delete.
    f.terminal->clearUpdateRange();
    f.feed(kitty("a=d,d=A"));
    // The cells under the image stay as they were: they are repainted all the same.
    EXPECT_TRUE(f.terminal->lookChanged());
    EXPECT_EQ(lineKeys(f.terminal->buffer()), (std::set<std::pair<uint32_t, uint32_t>>{{5, 1}}));
    // Image 5 is kept by its placement in the scrollback; image 6 lost its last one and is freed.
    EXPECT_EQ(storedIds(*f.terminal), (std::set<uint32_t>{5}));
}

// Stored pixels count as RGBA, so a 2 x 1 image costs 2 * 1 * 4 = 8 bytes. Eviction takes images
// without placements first, and within each group the one accessed longest ago.
TEST(KittyGraphicsTest, ByteLimitEvictsLeastRecentlyUsedUnusedImagesFirst) {
    TerminalOptions options;
    // Room for three images of 8 bytes.
    options.kittyImageCacheLimitBytes = 24;
    Fixture f(20, 8, options);
    f.store(1);
    f.store(2);
    f.store(3);
    // Image 1 is oldest but gains a placement.
    f.feed(kitty("a=p,q=2,i=1,p=1"));
    f.store(4);
    // The fourth image brings the total to 32 bytes. Image 1 is in use, so image 2, the oldest
    // unused one, goes.
    EXPECT_EQ(storedIds(*f.terminal), (std::set<uint32_t>{1, 3, 4}));
    // A put refreshes the access time: 3 becomes newer than 4.
    f.feed(kitty("a=p,q=2,i=3,p=1"));
    // With all placements removed, just the access order counts: 1, then 4, then 3. The next store
    // therefore evicts 1.
    f.feed(kitty("a=d,d=a"));
    f.store(5);
    EXPECT_EQ(storedIds(*f.terminal), (std::set<uint32_t>{3, 4, 5}));
    // When the images in use alone pass the limit, the oldest go all the same; their placements
    // stay on screen.
    f.feed(kitty("a=p,q=2,i=4,p=1"));
    f.feed(kitty("a=p,q=2,i=5,p=1"));
    f.feed(kitty("a=p,q=2,i=3,p=2"));
    TerminalOptions tighter = f.terminal->options();
    tighter.kittyImageCacheLimitBytes = 16;
    f.terminal->setOptions(tighter);
    f.store(6);
    // Two images of 8 bytes fit in 16. Image 6 goes although it is the newest, because it is the
    // one without a placement; of those in use, 4 was put longest ago.
    EXPECT_EQ(storedIds(*f.terminal), (std::set<uint32_t>{3, 5}));
    EXPECT_TRUE(lineKeys(f.terminal->buffer()).contains({4, 1}));
    EXPECT_EQ(f.feed(kitty("a=p,i=4")), apc("i=4;ENOENT: image not found"));
    EXPECT_EQ(f.terminal->kittyGraphicsState.totalImageBytes, 16);

    TerminalOptions none;
    none.kittyImageCacheLimitBytes = 0;
    Fixture zero(20, 8, none);
    // With a limit of 0 the transmission still succeeds and is answered with OK, but the image is
    // not kept.
    EXPECT_EQ(zero.feed(kitty("a=t,f=24,s=2,v=1,i=5", rgb6)), apc("i=5;OK"));
    EXPECT_TRUE(storedIds(*zero.terminal).empty());
    EXPECT_EQ(zero.terminal->kittyGraphicsState.totalImageBytes, 0);
}

// The child's cell is the parent's plus H and V: 4,2 with H=2,V=1 gives 6,3. The cursor stays
// where it was, at 19,7.
TEST(KittyGraphicsTest, RelativePlacementsFollowTheirParent) {
    Fixture f(30, 10);
    f.place(1, 1, 4, 2);
    f.feed("\x1b[8;20H");
    EXPECT_EQ(f.feed(kitty("a=p,i=1,p=2,P=1,Q=1,H=2,V=1")), apc("i=1,p=2;OK"));
    EXPECT_EQ(f.delegate.created.back().cursorX, 6);
    EXPECT_EQ(f.delegate.created.back().cursorY, 3);
    EXPECT_TRUE(f.delegate.created.back().context->isRelative);
    EXPECT_EQ(f.cursor(), "19,7");
    // Negative offsets reach above and left; a chain resolves through its root.
    f.feed(kitty("a=p,q=2,i=1,p=3,P=1,Q=2,H=-3,V=-2"));
    // Placement 3 hangs from placement 2, which hangs from 1: column 4 + 2 - 3 = 3 and row 2 + 1 -
    // 2 = 1.
    EXPECT_EQ(f.delegate.created.back().cursorX, 3);
    EXPECT_EQ(f.delegate.created.back().cursorY, 1);

    struct Case {
        std::string keys;
        std::string reply;
    };
    // The parent is on row 2 of 10, so V=-3 gives row -1 and V=8 gives row 10, both outside. V=7
    // lands on the last row, 9, and is accepted; its huge negative H shows that columns are not
    // checked this way.
    const std::vector<Case> refused{
        {"P=1,Q=9", "ENOPARENT: parent placement not found"},
        {"P=1,Q=1,V=-3", "EINVAL: placement out of range"},
        {"P=1,Q=1,V=8", "EINVAL: placement out of range"},
        {"P=1,Q=1,V=7,H=-10000", "Gi=1,p=4;OK"},
    };
    for (const Case& c : refused) {
        // A leading G marks a full reply, used for the accepted row. The others list just the
        // error text, which is sent with i but without p.
        const std::string expected =
            c.reply[0] == 'G' ? apc(c.reply.substr(1)) : apc("i=1;" + c.reply);
        EXPECT_EQ(f.feed(kitty("a=p,i=1,p=4," + c.keys)), expected) << c.keys;
    }

    // The parent placed anew elsewhere: its children follow at the next scroll.
    f.place(1, 1, 10, 0);
    // A line feed on the bottom row scrolls by one, and that is when the children are placed
    // again: 10 + 2 = 12 for placement 2 and 12 - 3 = 9 for placement 3.
    f.feed("\x1b[10;1H\n");
    const auto& records = f.terminal->kittyGraphicsState.placementsByKey;
    EXPECT_EQ(records.at({1, 1}).col, 10);
    EXPECT_EQ(records.at({1, 2}).col, 12);
    EXPECT_EQ(records.at({1, 2}).row, records.at({1, 1}).row + 1);
    EXPECT_EQ(records.at({1, 3}).col, 9);
    // Positions gathered from the line images have to match the records, so moving a child must
    // move its images as well as its record.
    KittyLineImages::Positions positions =
        KittyLineImages::collectPlacementPositions(f.terminal->buffer());
    EXPECT_EQ(positions.at({1, 2}).col, 12);
    EXPECT_EQ(positions.at({1, 2}).row, records.at({1, 2}).row);
}

TEST(KittyGraphicsTest, CyclesAndOtherBufferParentsAreRefused) {
    Fixture f(30, 10);
    f.place(1, 1, 0, 0);
    f.place(2, 1, 5, 5);
    f.feed(kitty("a=p,q=2,i=1,p=1,P=2,Q=1,H=1"));
    // Image 2's placement anew relative to image 1's closes the cycle.
    f.feed(kitty("a=p,q=2,i=2,p=1,P=1,Q=1,V=1"));
    const auto before = f.terminal->kittyGraphicsState.placementsByKey.at({2, 1});
    // Following parents from image 2 leads to image 1 and back again without reaching a root, so a
    // new child has no position to resolve to and the parent counts as not found.
    EXPECT_EQ(f.feed(kitty("a=p,i=1,p=7,P=2,Q=1")),
              apc("i=1;ENOPARENT: parent placement not found"));
    // Scrolling makes the terminal resolve relative placements again. With a cycle present that
    // has to end, and leave the column as it was.
    f.feed("\x1b[10;1H\n");
    EXPECT_EQ(f.terminal->kittyGraphicsState.placementsByKey.at({2, 1}).col, before.col);

    // A virtual parent has no line images: its record is its position.
    f.feed("\x1b[2;3H");
    f.feed(kitty("a=p,q=2,U=1,i=1,p=20"));
    f.feed(kitty("a=p,q=2,i=1,p=21,P=1,Q=20,H=4"));
    // The virtual parent was recorded at column 2, row 1, so H=4 gives 6,1.
    EXPECT_EQ(f.delegate.created.back().cursorX, 6);
    EXPECT_EQ(f.delegate.created.back().cursorY, 1);

    // Moves to the alternate buffer while the parent's record belongs to the normal one; the
    // parent exists, but a placement cannot refer to it across buffers.
    f.feed("\x1b[?1049h");
    EXPECT_EQ(f.feed(kitty("a=p,i=1,p=22,P=1,Q=20")),
              apc("i=1;ENOPARENT: parent placement not in current buffer"));
}

TEST(KittyGraphicsTest, BufferSwitchAndFullClear) {
    Fixture f(20, 6);
    f.place(1, 1, 0, 0);
    f.feed("\x1b[?1049h");
    f.place(2, 1, 3, 3);
    f.store(3);
    f.feed("\x1b[1;1H");
    f.feed(kitty("a=p,q=2,U=1,i=3,p=1"));
    // One record table serves both buffers: {1, 1} is in the normal buffer, the other two in the
    // alternate one, {3, 1} being virtual.
    EXPECT_EQ(recordKeys(*f.terminal),
              (std::set<std::pair<uint32_t, uint32_t>>{{1, 1}, {2, 1}, {3, 1}}));
    // Leaving and entering the alternate buffer drops its placements and the images only they
    // used.
    f.feed("\x1b[?47l\x1b[?47h");
    EXPECT_EQ(recordKeys(*f.terminal), (std::set<std::pair<uint32_t, uint32_t>>{{1, 1}}));
    EXPECT_TRUE(lineKeys(f.terminal->altBuffer()).empty());
    EXPECT_EQ(lineKeys(f.terminal->normalBuffer()),
              (std::set<std::pair<uint32_t, uint32_t>>{{1, 1}}));
    EXPECT_EQ(storedIds(*f.terminal), (std::set<uint32_t>{1}));
    f.feed("\x1b[?1049l");

    // Sending by number fills imageNumbers and advances the id counter, so the reset below has
    // both to act on: the first must be emptied, the second kept.
    f.feed(kitty("a=t,q=2,f=24,s=2,v=1,I=3", rgb6));
    // The literal is split because c is a hex digit: written as one string, \x1bc would be read as
    // a single escape instead of ESC followed by c.
    f.feed("\x1b"
           "c");
    EXPECT_TRUE(recordKeys(*f.terminal).empty());
    EXPECT_TRUE(storedIds(*f.terminal).empty());
    EXPECT_TRUE(f.terminal->kittyGraphicsState.imageNumbers.empty());
    EXPECT_FALSE(f.terminal->normalBuffer().hasAnyImages());
    // Id counters survive a full clear.
    EXPECT_EQ(f.terminal->kittyGraphicsState.nextImageId, 2U);

    // Erasing the whole display and switching the column mode clear everything too.
    for (const std::string clear : {"\x1b[2J", "\x1b[?3h"}) {
        f.place(4, 1, 0, 0);
        f.feed(clear);
        EXPECT_TRUE(recordKeys(*f.terminal).empty()) << clear;
        EXPECT_TRUE(storedIds(*f.terminal).empty()) << clear;
        EXPECT_TRUE(lineKeys(f.terminal->buffer()).empty()) << clear;
    }
}

// Randomly mutated commands, chunks and Sixel strings: nothing may crash, hang or overflow (run
// under the sanitizers, this is the engine's fuzz pass over its image handlers). The mutations
// follow gtest's random seed, so --gtest_shuffle with --gtest_repeat tries new ones each round.
TEST(KittyGraphicsTest, SurvivesMutatedInput) {
    // Starting points the mutations can break in useful ways: raw, zlib and PNG data, crops,
    // relative and virtual placements, deletes, chunks and Sixel strings, with numbers at and
    // beyond the ends of the 64-bit range.
    const std::vector<std::string> seeds{
        kitty("a=T,f=24,s=2,v=1,i=5,p=1,c=3,r=2", rgb6),
        kitty("a=T,f=100,i=2,x=1,h=1", base64(encodePng(3, 2, {1, 2, 3, 255}))),
        kitty("a=T,f=32,s=2,v=2,o=z,i=3,p=2,x=1,y=1,w=1",
              base64(zlibCompress(solidRgba(2, 2, {})))),
        kitty("a=p,i=5,p=3,P=5,Q=1,H=-2,V=1,X=3,Y=4"),
        kitty("a=p,U=1,i=5,c=9223372036854775807,r=-9223372036854775808"),
        kitty("a=d,d=R,x=1,y=4294967296"),
        kitty("a=t,i=4,m=1", "AAAA") + kitty("m=0", "AAAA"),
        "\x1bPq#0;2;100;0;0#1;1;120;50;100#0!5~-#1~~$!3A\x1b\\",
        "\x1bP0;1;0q\"1;1;4;6#0!4~\x1b\\",
        "\x1bPq#1;1;360;100;100#1!9999~-!9999~$#300!3N\x1b\\",
        kitty("a=d,d=p,x=2,y=1") + kitty("a=d,d=I,i=5") + kitty("a=d,d=z,z=-1"),
        kitty("a=T,U=1,i=5,p=9,c=2,r=1") + kitty("a=p,i=5,p=10,P=5,Q=9,V=99999999999"),
    };
    std::mt19937 random(::testing::UnitTest::GetInstance()->random_seed());
    for (int round = 0; round < 3000; ++round) {
        Fixture f(12, 5);
        std::string input;
        // Pieces are joined before feeding, so a damaged terminator can make one command run into
        // the next, and later pieces act on state left by earlier ones.
        for (int piece = 0; piece < 4; ++piece) {
            std::string text = seeds[random() % seeds.size()];
            const int edits = static_cast<int>(random() % 6);
            // Erasing can empty the text, and the modulo below would then divide by zero, so the
            // loop stops there.
            for (int e = 0; e < edits && !text.empty(); ++e) {
                const size_t at = random() % text.size();
                // Mostly characters with a meaning in the two formats, such as separators, repeat
                // marks and ESC, plus 0xff, so that edits tend to reach the parsers' special
                // cases.
                const char bytes[] = {'0', '9', ',',    ';', '=', '-', '!',    '#',
                                      'a', 'z', '\x1b', '~', 'P', 'Q', '\xff', '7'};
                switch (random() % 3) {
                case 0:
                    text[at] = bytes[random() % sizeof bytes];
                    break;
                case 1:
                    text.insert(at, 1, bytes[random() % sizeof bytes]);
                    break;
                default:
                    text.erase(at, 1);
                    break;
                }
            }
            // About a third of the pieces are followed by line feeds, so images also scroll on the
            // five-row screen.
            input += text + (random() % 3 == 0 ? "\n\n\n" : "");
        }
        // A quarter of the rounds run without a cell size. In the rest a cell is one pixel, so
        // even tiny images span several cells.
        f.delegate.cellSize =
            random() % 4 == 0 ? std::nullopt : std::optional(std::pair<int, int>(1, 1));
        f.feed(input);
        // The bound is 320 * 1024 * 1024 bytes; the running total must stay within it however the
        // input was mangled.
        EXPECT_LE(f.terminal->kittyGraphicsState.totalImageBytes, 335544320);
    }
}

TEST(KittyGraphicsTest, OpenTransferIsDroppedPastTheDataLimit) {
    Fixture f;
    const std::string start = "a=t,f=24,s=2,v=1,i=5,m=1;";
    // Calls the handler directly with the text that would follow ESC _ G, so the huge chunks below
    // need not pass through the escape parser.
    f.terminal->handleKittyGraphics(
        std::span(reinterpret_cast<const uint8_t*>(start.data()), start.size()));
    std::string chunk = "m=1;" + std::string(16 * 1024 * 1024, 'A');
    const std::span bytes(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
    // Done by hand because this part bypasses Fixture::feed, which would otherwise clear old
    // replies.
    f.delegate.sent.clear();
    // 25 chunks of 16 MiB make 400 MiB of base64 text, which is still accepted in silence. The
    // next one, at 416 MiB, passes the limit, and the error carries the i=5 of the command that
    // opened the transfer.
    for (int i = 0; i < 25; ++i) {
        f.terminal->handleKittyGraphics(bytes);
    }
    EXPECT_EQ(replies(f.delegate), "");
    f.terminal->handleKittyGraphics(bytes);
    EXPECT_EQ(replies(f.delegate), apc("i=5;EINVAL: bad payload"));
    EXPECT_FALSE(f.terminal->kittyGraphicsState.pending.has_value());
    // The terminal takes new commands at once.
    EXPECT_EQ(f.feed(kitty("a=t,f=24,s=2,v=1,i=6", rgb6)), apc("i=6;OK"));
}

TEST(KittyGraphicsTest, ControlKeysParse) {
    const auto parse = [](std::string_view text) {
        return KittyGraphicsControl::parse(
            std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    };
    // Covers sloppy input: the last of two i keys wins, while a two-letter key, a key without a
    // value, a non-ASCII value and an empty value are ignored, leaving defaults such as f=32 and
    // t=d. Just the first semicolon separates keys from payload, so the later one stays in the
    // data.
    const auto [control, payload] = parse("a=T,i=3,i=4,aa=9,q,f=\xc3\xa9,t=,z=-7,m=1;AAAA;x");
    EXPECT_EQ(control.action, 'T');
    EXPECT_EQ(control.imageId, 4U);
    EXPECT_EQ(control.format, 32);
    EXPECT_EQ(control.transmission, 'd');
    EXPECT_EQ(control.zIndex, -7);
    EXPECT_EQ(control.more, 1);
    EXPECT_EQ(std::string(payload.begin(), payload.end()), "AAAA;x");

    // Counts and offsets are clamped; m counts only for the direct medium; signed values
    // outside 64 bits fall back to their defaults.
    const KittyGraphicsControl bounded =
        parse("c=99999999,r=-99999999,H=123456789,X=-5,t=f,m=1,z=9223372036854775808,"
              "O=-9223372036854775808")
            .control;
    EXPECT_EQ(bounded.columns, 10000);
    EXPECT_EQ(bounded.rows, -10000);
    EXPECT_EQ(bounded.offsetH, 10000);
    EXPECT_EQ(bounded.pixelOffsetX, -5);
    EXPECT_EQ(bounded.more, 0);
    EXPECT_EQ(bounded.zIndex, 0);
    EXPECT_EQ(bounded.dataOffset, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(parse("").control, KittyGraphicsControl{});
}
