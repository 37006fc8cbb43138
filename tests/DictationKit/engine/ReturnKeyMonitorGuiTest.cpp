#include "DictationKit/cloud/CloudStreamHarness.h"
#include "DictationKit/engine/ReturnKeyMonitor.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace dictation::testing {
namespace {

bool pressKeys(const QStringList& keys) {
    return QProcess::execute("xdotool", QStringList{"key"} + keys) == 0;
}

TEST(ReturnKeyMonitorGuiTest, ReportsReturnAndKeypadEnterOnly) {
    int returns = 0;
    ReturnKeyMonitor monitor([&] { ++returns; });
    settle(100);
    ASSERT_TRUE(pressKeys({"a", "space", "shift+Return"}));
    ASSERT_TRUE(eventually([&] { return returns == 1; }));
    ASSERT_TRUE(pressKeys({"KP_Enter", "b"}));
    ASSERT_TRUE(eventually([&] { return returns == 2; }));
    settle(200);
    EXPECT_EQ(returns, 2);
}

} // namespace
} // namespace dictation::testing
