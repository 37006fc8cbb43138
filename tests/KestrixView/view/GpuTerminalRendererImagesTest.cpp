/*
 * Checks two parts of the GPU image path without a GPU: the signature that tells one stored Kitty
 * image from another, and the quad an image is drawn with. Images go through
 * KittyGraphicsState::store, are read back from imagesById, and their signatures are compared. The
 * draw cases pass a null first argument, since only the resulting vertices matter.
 */
#include "Kestrix/engine/KittyGraphicsState.h"
#include "Kestrix/view/GpuTerminalRenderer.h"

#include <gtest/gtest.h>

#include <numeric>

namespace kestrix {
namespace {

using RenderMode = BufferLine::RenderLineMode;

// Values wrap after 255, so index 500 holds 500 - 256 = 244 in a long enough vector.
std::vector<uint8_t> counting(std::size_t count) {
    std::vector<uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), uint8_t{0});
    return bytes;
}

TEST(GpuImageSignatureTest, HashesTheFirstBytesWithFnv1a) {
    const std::vector<uint8_t> foobar{'f', 'o', 'o', 'b', 'a', 'r'};
    EXPECT_EQ(GpuTerminalRenderer::hashBytes(foobar, 100), 0xBF9CF968U);
    // One byte is already hashed, not the start value.
    EXPECT_EQ(GpuTerminalRenderer::hashBytes(std::vector<uint8_t>{'a', 'b'}, 1), 0xE40C292CU);
    // A zero limit and empty input both give 0, not the FNV start value.
    EXPECT_EQ(GpuTerminalRenderer::hashBytes(foobar, 0), 0U);
    EXPECT_EQ(GpuTerminalRenderer::hashBytes({}, 64), 0U);
    EXPECT_EQ(GpuTerminalRenderer::hashBytes(foobar, 3),
              GpuTerminalRenderer::hashBytes(std::vector<uint8_t>{'f', 'o', 'o'}, 64));
}

TEST(GpuImageSignatureTest, SignaturesOfStoredImages) {
    KittyGraphicsState state;
    state.store(KittyGraphicsPayload::png(counting(10)), 1, std::nullopt);
    state.store(KittyGraphicsPayload::png(counting(1000)), 2, std::nullopt);
    state.store(KittyGraphicsPayload::rgba(counting(16), 2, 2), 3, std::nullopt);
    const auto png10 = GpuTerminalRenderer::kittySignature(state.imagesById.at(1));
    EXPECT_EQ(png10.kind, 1);
    EXPECT_EQ(png10.byteCount, 10);
    EXPECT_EQ(png10.headHash, GpuTerminalRenderer::hashBytes(counting(10), 10));
    const auto png1000 = GpuTerminalRenderer::kittySignature(state.imagesById.at(2));
    // The image has 1000 bytes, but the head hash covers just the first 64.
    EXPECT_EQ(png1000.headHash, GpuTerminalRenderer::hashBytes(counting(64), 64));
    const auto rgba = GpuTerminalRenderer::kittySignature(state.imagesById.at(3));
    EXPECT_EQ(rgba.kind, 2);
    EXPECT_EQ(rgba.width, 2);
    EXPECT_EQ(rgba.height, 2);
    EXPECT_EQ(rgba.byteCount, 16);

    // New contents under the same id, size and first 64 bytes: only the whole-content hash
    // tells them apart.
    std::vector<uint8_t> changed = counting(1000);
    // Byte 500 lies beyond the hashed head, so headHash must stay equal while the signature as a
    // whole differs.
    changed[500] ^= 0xFF;
    state.store(KittyGraphicsPayload::png(changed), 2, std::nullopt);
    const auto again = GpuTerminalRenderer::kittySignature(state.imagesById.at(2));
    EXPECT_EQ(again.headHash, png1000.headHash);
    EXPECT_NE(again, png1000);
    state.store(KittyGraphicsPayload::png(counting(1000)), 2, std::nullopt);
    EXPECT_EQ(GpuTerminalRenderer::kittySignature(state.imagesById.at(2)), png1000);
}

// Positions are in pixels with y growing upwards. At scale 2 the rect spans x 20 to 80 and y 40 to
// 120. Double width doubles x to 40 and 160. The doubled top half also stretches y about 100: 2 *
// 40 - 100 = -20 and 2 * 120 - 100 = 140. Clipping that at y 60 cuts 80 of its 160 pixels, so the
// texture starts at 0.5.
TEST(GpuImageDrawTest, QuadsFollowTheRenderModeAndTheClip) {
    struct Case {
        RenderMode mode;
        std::optional<ClipRect> clip;
        std::array<float, 4> corners; // left, bottom, right, top
        float v0;
    };
    const QRectF rect(10, 20, 30, 40);
    const Case cases[] = {
        {RenderMode::single, std::nullopt, {20, 40, 80, 120}, 0},
        {RenderMode::doubleWidth, std::nullopt, {40, 40, 160, 120}, 0},
        {RenderMode::doubledTop, std::nullopt, {40, -20, 160, 140}, 0},
        {RenderMode::doubledTop, ClipRect{0, 60, 1000, 140}, {40, 60, 160, 140}, 0.5},
    };
    for (const Case& c : cases) {
        const auto draw = GpuTerminalRenderer::imageDraw(nullptr, rect, QRectF(0, 0, 1, 1), c.mode,
                                                         c.clip, 100, 2);
        ASSERT_TRUE(draw);
        ASSERT_EQ(draw->vertices.size(), 6U);
        // Vertices 0 and 4 are opposite corners, so together they fix the whole rectangle.
        const GlyphVertex& lowerLeft = draw->vertices[0];
        const GlyphVertex& upperRight = draw->vertices[4];
        EXPECT_EQ(lowerLeft.position[0], c.corners[0]);
        EXPECT_EQ(lowerLeft.position[1], c.corners[1]);
        EXPECT_EQ(upperRight.position[0], c.corners[2]);
        EXPECT_EQ(upperRight.position[1], c.corners[3]);
        EXPECT_FLOAT_EQ(lowerLeft.texCoord[1], c.v0);
        EXPECT_EQ(upperRight.texCoord[1], 1);
        EXPECT_EQ(lowerLeft.color[3], 1);
    }
    // The quad ends at x 80 and the clip starts at 500, so nothing is left to draw.
    EXPECT_FALSE(GpuTerminalRenderer::imageDraw(
        nullptr, rect, QRectF(0, 0, 1, 1), RenderMode::single, ClipRect{500, 0, 600, 10}, 0, 2));
}

} // namespace
} // namespace kestrix
