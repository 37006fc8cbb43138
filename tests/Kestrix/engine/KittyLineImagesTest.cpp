/*
 * Checks how Kitty images attached to buffer lines are counted, located and moved. Each test fills
 * a small buffer, attaches images to chosen lines and then reads back the lines, their generations
 * and the count of lines with images. Images are matched by the pair of image id and placement id,
 * and plain images are mixed in to show that they are left alone.
 */
#include "KittyTestSupport.h"

#include "Kestrix/engine/KittyLineImages.h"

#include <gtest/gtest.h>

using namespace kestrix;
using namespace kestrix::test;

namespace {

std::shared_ptr<TestImage> kittyImage(uint32_t imageId, std::optional<uint32_t> placementId,
                                      int col) {
    auto image = std::make_shared<TestImage>(10, 20, col);
    // Starts from default fields and sets just the marker and the ids, so the row and column
    // inside the Kitty data are not filled in here.
    image->kitty = KittyPlacementImage{};
    image->kitty->kittyIsKitty = true;
    image->kitty->kittyImageId = imageId;
    image->kitty->kittyPlacementId = placementId;
    return image;
}

// Line index and column of each image of the placement, top to bottom.
std::vector<std::pair<int, int>> where(Buffer& buffer, KittyPlacementKey key) {
    std::vector<std::pair<int, int>> found;
    for (int i = 0; i < buffer.lines().count(); ++i) {
        // A line without images holds an empty optional, so an empty list takes its place for the
        // loop.
        for (const auto& image :
             buffer.lines()[i]->images.value_or(std::vector<TerminalImagePtr>{})) {
            const KittyPlacementImage* kitty = std::as_const(*image).kittyPlacement();
            if (kitty != nullptr && KittyLineImages::keyOf(*kitty) == key) {
                found.emplace_back(i, image->col());
            }
        }
    }
    return found;
}

} // namespace

TEST(KittyLineImagesTest, AttachCountsLinesAndAdvancesGenerations) {
    Buffer buffer(20, 12, 8, 0);
    buffer.fillViewportRows();
    const uint64_t generation = buffer.lines()[3]->generation;
    buffer.attachImage(kittyImage(1, 1, 0), 3);
    buffer.attachImage(kittyImage(1, 2, 0), 3);
    EXPECT_EQ(buffer.linesWithImagesCount(), 1);
    // The second image lands on the same line: the line count stays at one, but each attach
    // advances the generation.
    EXPECT_EQ(buffer.lines()[3]->generation, generation + 2);
}

TEST(KittyLineImagesTest, PositionsAndUsedIds) {
    Buffer buffer(20, 12, 8, 0);
    buffer.fillViewportRows();
    for (int line = 10; line <= 11; ++line) {
        buffer.attachImage(kittyImage(1, 1, 6), line);
    }
    buffer.attachImage(kittyImage(1, 1, 4), 9);
    buffer.attachImage(kittyImage(1, 1, 2), 9);
    buffer.attachImage(kittyImage(2, std::nullopt, 0), 5);
    auto unmarked = kittyImage(3, 1, 0);
    unmarked->kitty->kittyIsKitty = false;
    buffer.attachImage(unmarked, 6);
    buffer.attachImage(std::make_shared<TestImage>(10, 10, 0), 6);

    const auto positions = KittyLineImages::collectPlacementPositions(buffer);
    EXPECT_EQ(positions.size(), 1U);
    EXPECT_EQ(positions.at({1, 1}), (KittyLineImages::Position{9, 4}));
    std::unordered_set<uint32_t> ids;
    KittyLineImages::collectUsedImageIds(buffer, ids);
    EXPECT_EQ(ids, (std::unordered_set<uint32_t>{1, 2, 3}));
}

TEST(KittyLineImagesTest, MoveDropsImagesLeavingTheBuffer) {
    Buffer buffer(20, 6, 8, 0);
    buffer.fillViewportRows();
    for (int line = 1; line <= 4; ++line) {
        buffer.attachImage(kittyImage(7, 2, 3), line);
    }
    auto sixel = std::make_shared<TestImage>(10, 10, 0);
    buffer.attachImage(sixel, 2);
    std::vector<uint64_t> before;
    for (int i = 0; i < 6; ++i) {
        before.push_back(buffer.lines()[i]->generation);
    }
    KittyLineImages::movePlacementImages(buffer, {7, 2}, -3, 0, 5);
    EXPECT_EQ(where(buffer, {7, 2}), (std::vector<std::pair<int, int>>{{0, 5}, {1, 5}}));
    const KittyPlacementImage& moved =
        *std::as_const(*buffer.lines()[0]->images->at(0)).kittyPlacement();
    EXPECT_EQ(moved.kittyRow, 0);
    EXPECT_EQ(moved.kittyCol, 5);
    // Lines that lost or gained an image advanced; the Sixel image stayed put.
    for (int i = 0; i < 5; ++i) {
        EXPECT_GT(buffer.lines()[i]->generation, before[i]) << i;
    }
    EXPECT_EQ(buffer.lines()[5]->generation, before[5]);
    EXPECT_EQ(buffer.lines()[2]->images, std::vector<TerminalImagePtr>{sixel});
    // A line that loses its last image goes back to an empty optional, not an empty list.
    EXPECT_FALSE(buffer.lines()[3]->images.has_value());
    EXPECT_EQ(buffer.linesWithImagesCount(), 3);
}
