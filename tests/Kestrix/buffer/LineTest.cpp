#include "Kestrix/buffer/Line.h"

#include <gtest/gtest.h>

using kestrix::Line;

TEST(LineTest, LengthAddsUpAndDebugTextShowsEachFragment) {
    Line line;
    EXPECT_EQ(line.length, 0);
    EXPECT_EQ(line.debugDescription(), "[]");
    line.add({"ab", 0, 0, 2});
    line.add({"\n", 0, -1, 1});
    EXPECT_EQ(line.length, 3);
    EXPECT_EQ(line.debugDescription(), "2/3= [ab][\\n][");
    // A fragment without text counts its recorded length and prints as nothing.
    line.add({std::nullopt, 1, 0, 4});
    EXPECT_EQ(line.length, 7);
    EXPECT_EQ(line.debugDescription(), "3/7= [ab][\\n][][");
}
