/*
 * Checks the helpers that need no child process: building argument arrays, asking for waiting
 * bytes, and making a window size.
 */
#include "Kestrix/engine/PseudoTerminalHelpers.h"

#include <gtest/gtest.h>

using kestrix::PseudoTerminalHelpers;

TEST(PseudoTerminalHelpersTest, CStringArrayIsNullTerminated) {
    const auto empty = PseudoTerminalHelpers::allocateCStringArray({});
    ASSERT_TRUE(empty);
    // The size leaves out the closing null, yet data()[0] can be read even with no strings.
    EXPECT_EQ(empty->size(), 0u);
    EXPECT_EQ(empty->data()[0], nullptr);

    const auto two = PseudoTerminalHelpers::allocateCStringArray({"sh", "-c"});
    ASSERT_TRUE(two);
    EXPECT_STREQ(two->data()[0], "sh");
    EXPECT_STREQ(two->data()[1], "-c");
    EXPECT_EQ(two->data()[2], nullptr);
}

TEST(PseudoTerminalHelpersTest, AvailableBytesOnAClosedDescriptorFails) {
    const auto [status, size] = PseudoTerminalHelpers::availableBytes(-1);
    EXPECT_LT(status, 0);
    EXPECT_EQ(size, 0);
}

TEST(PseudoTerminalHelpersTest, WindowSizeClampsInsteadOfWrapping) {
    // The fields hold 16 bits: unclamped, 70000 would become 4464, -5 would become 65531 and 65536
    // would become 0.
    const winsize size = PseudoTerminalHelpers::makeWindowSize(70000, 80, -5, 65536);
    EXPECT_EQ(size.ws_row, 65535);
    EXPECT_EQ(size.ws_col, 80);
    EXPECT_EQ(size.ws_xpixel, 0);
    EXPECT_EQ(size.ws_ypixel, 65535);
}
