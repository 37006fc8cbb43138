#include "PelicarteCore/policy/PaneWorkingDirs.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(PaneWorkingDirs, ParsesFirstPanePerSession) {
    const QString output = "default|main|/home/a\n"
                           "default|main|/home/b\n"
                           "|main|/ignored\n"
                           "work|main| /srv/x \n"
                           "\n"
                           "work|pipe|/a|b\n"
                           "work|blank|   \n"
                           "work|two-parts\n"
                           "work||/no-session\n";
    using E = PaneWorkingDirs::Entry;
    EXPECT_EQ(PaneWorkingDirs::parse(output), (QList<E>{{std::nullopt, "main", "/home/a"},
                                                        {QString("work"), "main", "/srv/x"},
                                                        {QString("work"), "pipe", "/a|b"}}));
    EXPECT_TRUE(PaneWorkingDirs::parse("").isEmpty());
}
