#include "DictationKit/hotkey/GlobalHotkeyMonitor.h"
#include "support/WaitUntil.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

using dictation::GlobalHotkeyMonitor;
using dictation::HotkeyOption;

namespace {

const HotkeyOption& superShiftR() {
    return HotkeyOption::withId("command-shift-r");
}
const HotkeyOption& ctrlAltSpace() {
    return HotkeyOption::withId("control-option-space");
}

void xdotool(const QStringList& arguments) {
    ASSERT_EQ(QProcess::execute("xdotool", arguments), 0) << arguments.join(' ').toStdString();
}

// Lets the X server's events reach the monitors for a while of real time.
void pump(int milliseconds) {
    pelicarte::testing::runEventsFor(milliseconds);
}

bool eventually(const std::function<bool()>& condition) {
    return pelicarte::testing::waitUntil(condition);
}

struct Counted {
    std::unique_ptr<GlobalHotkeyMonitor> monitor = std::make_unique<GlobalHotkeyMonitor>();
    int presses = 0;
    int releases = 0;
    Counted() {
        monitor->onPressed = [this] { ++presses; };
        monitor->onReleased = [this] { ++releases; };
    }
};

} // namespace

TEST(GlobalHotkeyMonitor, AKeyGivesOnePressAndAHoldOnePressAndOneRelease) {
    Counted counted;
    counted.monitor->registerOption(superShiftR());
    pump(100);
    xdotool({"key", "super+shift+r"});
    ASSERT_TRUE(eventually([&] { return counted.releases == 1; }));
    EXPECT_EQ(counted.presses, 1);

    // Held for 1.5 s the server repeats the key some twenty times.
    xdotool({"keydown", "super+shift+r", "sleep", "1.5", "keyup", "super+shift+r"});
    ASSERT_TRUE(eventually([&] { return counted.releases >= 2; }));
    pump(200);
    EXPECT_EQ(counted.presses, 2);
    EXPECT_EQ(counted.releases, 2);
    // A modifier let go first, the key still held and repeating: still the one press.
    xdotool({"keydown", "super+shift+r", "sleep", "1", "keyup", "super", "sleep", "0.4", "keyup",
             "shift+r"});
    ASSERT_TRUE(eventually([&] { return counted.releases >= 3; }));
    pump(200);
    EXPECT_EQ(counted.presses, 3);
    EXPECT_EQ(counted.releases, 3);
    // NumLock on: the grab still holds.
    xdotool({"key", "Num_Lock", "super+shift+r", "Num_Lock"});
    ASSERT_TRUE(eventually([&] { return counted.presses == 4; }));
    counted.monitor->unregister();
}

TEST(GlobalHotkeyMonitor, TheLastRegisteredMonitorGetsEveryGrabbedKey) {
    Counted a;
    Counted b;
    a.monitor->registerOption(superShiftR());
    b.monitor->registerOption(ctrlAltSpace());
    pump(100);
    xdotool({"key", "super+shift+r", "ctrl+alt+space"});
    ASSERT_TRUE(eventually([&] { return b.presses == 2; }));
    EXPECT_EQ(a.presses, 0);

    // Destroyed while registered, B neither keeps its grab nor takes A's presses.
    b.monitor.reset();
    xdotool({"key", "super+shift+r", "ctrl+alt+space"});
    pump(300);
    EXPECT_EQ(a.presses, 0);
    a.monitor->registerOption(superShiftR());
    xdotool({"key", "super+shift+r"});
    ASSERT_TRUE(eventually([&] { return a.presses == 1; }));
    a.monitor->unregister();
}

TEST(GlobalHotkeyMonitor, RegisteringAgainLeavesOnlyTheNewGrab) {
    Counted counted;
    counted.monitor->registerOption(superShiftR());
    counted.monitor->registerOption(ctrlAltSpace());
    pump(100);
    xdotool({"key", "super+shift+r"});
    pump(300);
    EXPECT_EQ(counted.presses, 0);
    xdotool({"key", "ctrl+alt+space"});
    ASSERT_TRUE(eventually([&] { return counted.presses == 1; }));

    counted.monitor->unregister();
    xdotool({"key", "ctrl+alt+space"});
    pump(300);
    EXPECT_EQ(counted.presses, 1);
    GlobalHotkeyMonitor never;
    never.unregister();
}
