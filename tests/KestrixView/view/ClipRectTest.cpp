#include "Kestrix/view/ClipRect.h"

#include <gtest/gtest.h>

using kestrix::ClipRect;

TEST(ClipRect, TexturedQuadIsCutWithItsTextureCoordinates) {
    const ClipRect clip{0, 10, 100, 20};
    const auto cut = ClipRect::clip(std::array<float, 8>{-10, 0, 50, 30, 0, 0, 1, 1}, clip);
    ASSERT_TRUE(cut);
    const std::array<float, 8> expected{0, 10, 50, 20, 1.0f / 6, 1.0f / 3, 1, 2.0f / 3};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR((*cut)[i], expected[i], 1e-6) << i;
    }
}

TEST(ClipRect, EmptyResultsAndPassThrough) {
    const ClipRect clip{0, 0, 100, 100};
    // Touching only the clip's edge leaves nothing.
    EXPECT_FALSE(ClipRect::clip(std::array<float, 4>{100, 0, 150, 50}, clip));
    EXPECT_FALSE(ClipRect::clip(std::array<float, 8>{100, 0, 150, 50, 0, 0, 1, 1}, clip));
    // A zero-width quad: passes without a clip, dropped by the textured form with one.
    const std::array<float, 8> flat{5, 5, 5, 9, 0, 0, 1, 1};
    EXPECT_EQ(ClipRect::clip(flat, std::nullopt), flat);
    EXPECT_EQ(ClipRect::clip(std::array<float, 4>{5, 5, 5, 9}, std::nullopt),
              (std::array<float, 4>{5, 5, 5, 9}));
    EXPECT_FALSE(ClipRect::clip(flat, clip));
    // The plain form does not test the input's own size: an inverted rectangle inside the clip is
    // still cut to the clip's intersection.
    EXPECT_FALSE(ClipRect::clip(std::array<float, 4>{50, 50, 40, 60}, clip));
}
