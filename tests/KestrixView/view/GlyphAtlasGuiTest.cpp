#include "Kestrix/view/GlyphAtlas.h"
#include "KestrixView/view/GlTestContext.h"

namespace kestrix {
namespace {

class GlyphAtlasGuiTest : public test::GlTestContext {
protected:
    std::unique_ptr<GlyphAtlas> make(GlyphAtlas::Format format = GlyphAtlas::Format::grayscale) {
        auto atlas = GlyphAtlas::create(gl, 1024, 2048, format);
        EXPECT_NE(atlas, nullptr);
        return atlas;
    }
};

TEST_F(GlyphAtlasGuiTest, PacksShelvesWithABorder) {
    auto atlas = make();
    EXPECT_EQ(atlas->ensureRegion(10, 12), (AtlasRegion{1, 1, 10, 12}));
    EXPECT_EQ(atlas->ensureRegion(5, 5), (AtlasRegion{13, 1, 5, 5}));
    // Too wide for the rest of the shelf: a new shelf above the tallest so far.
    EXPECT_EQ(atlas->ensureRegion(1010, 4), (AtlasRegion{1, 15, 1010, 4}));
    EXPECT_FALSE(atlas->ensureRegion(10, 3000));
    EXPECT_FALSE(atlas->ensureRegion(0, 5));
}

TEST_F(GlyphAtlasGuiTest, GrowsToTheMaximumThenStartsOver) {
    auto atlas = make();
    // Fill the 1024 atlas with full-width shelves of 100 rows.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(atlas->ensureRegion(1020, 100));
    }
    EXPECT_EQ(atlas->size(), 1024);
    ASSERT_TRUE(atlas->ensureRegion(1020, 100));
    EXPECT_EQ(atlas->size(), 2048);
    EXPECT_FALSE(atlas->didReset());
    // The failed reservation opened the shelf at row 1020; four more shelves of 202 rows fill the
    // 2048 atlas up to row 1930.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(atlas->ensureRegion(2040, 200));
        EXPECT_FALSE(atlas->didReset());
    }
    const auto region = atlas->ensureRegion(2040, 200);
    EXPECT_TRUE(atlas->didReset());
    EXPECT_EQ(atlas->size(), 2048);
    EXPECT_EQ(region, (AtlasRegion{1, 1, 2040, 200}));
}

TEST_F(GlyphAtlasGuiTest, WriteFlipsRowsKeepsAlphaAndRepeatsEdges) {
    auto atlas = make();
    const auto region = atlas->ensureRegion(2, 2);
    ASSERT_TRUE(region);
    // Top row alpha 10, 20; bottom row alpha 30, 40 (BGRA, premultiplied white).
    QByteArray pixels;
    for (const char alpha : {10, 20, 30, 40}) {
        pixels.append(QByteArray(3, alpha)).append(alpha);
    }
    atlas->write(*region, pixels, 2, 2);
    const auto at = [&](int x, int y) {
        return static_cast<int>(atlas->data().at(y * atlas->size() + x));
    };
    // Region row 0 is the glyph's bottom row.
    EXPECT_EQ(at(1, 1), 30);
    EXPECT_EQ(at(2, 1), 40);
    EXPECT_EQ(at(1, 2), 10);
    // Border: below, above, left and right copies, corners included.
    EXPECT_EQ(at(1, 0), 30);
    EXPECT_EQ(at(2, 3), 20);
    EXPECT_EQ(at(0, 0), 30);
    EXPECT_EQ(at(3, 2), 20);
    EXPECT_EQ(at(3, 3), 20);
}

} // namespace
} // namespace kestrix
