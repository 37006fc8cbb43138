/*
 * Checks the text form of a set of identifiers, one per line: parsing trims them and drops blanks
 * and repeats, and toggling adds or removes one and writes the rest sorted.
 */
#include "PelicarteCore/presentation/TrendSeriesVisibility.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(TrendSeriesVisibility, ParseKeepsTrimmedDistinctIdentifiers) {
    using TrendSeriesVisibility::parse;
    EXPECT_EQ(parse("\n  cpu \n\n \t \n\tmemory\ncpu\n"), QSet<QString>({"cpu", "memory"}));
    EXPECT_EQ(parse(""), QSet<QString>());
    // Only spaces and tabs are trimmed; a carriage return stays part of the identifier.
    EXPECT_EQ(parse("cpu\r\n"), QSet<QString>({"cpu\r"}));
}

TEST(TrendSeriesVisibility, TogglingWritesTheSortedForm) {
    using TrendSeriesVisibility::toggling;
    EXPECT_EQ(toggling("B", "C\nA"), "A\nB\nC");
    EXPECT_EQ(toggling("A", toggling("A", "")), "");
    EXPECT_EQ(toggling("A", ""), "A");
    // The stored text is parsed first, so the padded A is recognised and removed.
    EXPECT_EQ(toggling("A", "  A \nB\n"), "B");
    EXPECT_EQ(TrendSeriesVisibility::serialize({}), "");
}
