#include "PelicarteCore/diagnostics/MemoryFootprint.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(MemoryFootprint, ReadsDirtyAndSwappedMemoryWithResidentFallback) {
    const QByteArray rollup = "00400000-7fff [rollup]\nRss:  900 kB\nPrivate_Dirty:   100 kB\n"
                              "Swap:  20 kB\n";
    const QByteArray status = "Name:\tx\nVmRSS:\t  900 kB\n";
    EXPECT_EQ(MemoryFootprint::footprintFromProc(rollup, status), 120u * 1024);
    EXPECT_EQ(MemoryFootprint::footprintFromProc("Private_Dirty: 0 kB\n", status), 900u * 1024);
    EXPECT_EQ(MemoryFootprint::footprintFromProc("", ""), std::nullopt);
    const auto live = MemoryFootprint::currentFootprintBytes();
    ASSERT_TRUE(live);
    EXPECT_GT(*live, 0u);
}
