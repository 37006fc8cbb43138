/*
 * Checks that the dictation shortcut stores its settings, registers a key only while switched on,
 * and passes presses to the pane that last declared itself. A monitor twin replaces the desktop's
 * key grabs: it shows what is registered and lets a test fire a press.
 */
#include "PelicarteKit/screens/pane/TerminalDictationHotkey.h"
#include "PelicarteKit/preferences/DefaultsStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// The desktop's key grabs as the controller drives them.
class HotkeyMonitorTwin : public GlobalHotkeyMonitor {
public:
    void registerOption(const HotkeyOption& option) override { registered = option.id; }
    void unregister() override { registered.reset(); }

    std::optional<QString> registered;
};

class TerminalDictationHotkeyTest : public ::testing::Test {
protected:
    // A second call acts as a later launch: it builds a new hotkey over the same defaults and
    // destroys the earlier one, so references from the first call must not be used again. The raw
    // pointer is taken before the twin is moved away, and stays valid as long as the hotkey that
    // owns it.
    TerminalDictationHotkey& make() {
        auto twin = std::make_unique<HotkeyMonitorTwin>();
        monitor = twin.get();
        hotkey = std::make_unique<TerminalDictationHotkey>(*defaults, *defaults, std::move(twin));
        return *hotkey;
    }
    void press() {
        // The event loop runs after the press, so a toggle that is posted rather than called
        // directly has also happened.
        monitor->onPressed();
        QCoreApplication::processEvents();
    }

    QTemporaryDir folder;
    // Declared after the folder, whose path it needs, and before the hotkey, which is therefore
    // destroyed first.
    std::shared_ptr<DefaultsStore> defaults =
        DefaultsStore::inFile(folder.filePath(QStringLiteral("defaults.ini")));
    HotkeyMonitorTwin* monitor = nullptr;
    std::unique_ptr<TerminalDictationHotkey> hotkey;
};

TEST_F(TerminalDictationHotkeyTest, FreshDefaultsAreOffWithTheDefaultCombination) {
    TerminalDictationHotkey& shortcut = make();
    EXPECT_FALSE(shortcut.isEnabled().get());
    EXPECT_EQ(shortcut.selectedHotkey().get().id, "command-shift-r");
    shortcut.applyRegistration();
    EXPECT_FALSE(monitor->registered);

    // Chosen while off: stored, nothing registered; switching on registers it.
    shortcut.setHotkey(HotkeyOption::withId("control-option-d"));
    EXPECT_FALSE(monitor->registered);
    shortcut.setEnabled(true);
    EXPECT_EQ(monitor->registered, "control-option-d");
    shortcut.setHotkey(HotkeyOption::withId("command-shift-d"));
    EXPECT_EQ(monitor->registered, "command-shift-d");

    // A later launch reads both back.
    TerminalDictationHotkey& again = make();
    EXPECT_TRUE(again.isEnabled().get());
    EXPECT_EQ(again.selectedHotkey().get().id, "command-shift-d");
}

TEST_F(TerminalDictationHotkeyTest, PressesToggleTheLastPaneThatDeclaredItself) {
    TerminalDictationHotkey& shortcut = make();
    QStringList toggled;
    shortcut.setActiveToggle("first", [&] { toggled.append("first"); });
    shortcut.setActiveToggle("second", [&] { toggled.append("second"); });
    press();
    // The second pane has taken over by now, so clearing by the first one's name changes nothing.
    shortcut.clearActiveToggle("first");
    press();
    EXPECT_EQ(toggled, QStringList({"second", "second"}));
    shortcut.clearActiveToggle("second");
    press();
    EXPECT_EQ(toggled.size(), 2);
}

} // namespace
} // namespace pelicarte
