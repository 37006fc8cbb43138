/*
 * Runs real /bin/sh processes behind a LocalProcessTerminalView and checks what reaches the shell,
 * the screen and the host. Input goes in through send or paste, and output is read back as text
 * from the terminal buffer. Shell output and exits arrive while the Qt event loop runs, so the
 * tests wait with a time limit instead of checking at once.
 */
#include "Kestrix/view/LocalProcessTerminalView.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace kestrix {
namespace {

// Keeps each size and exit report in order, so a test can check how many came as well as their
// values.
class RecordingProcessHost : public LocalProcessTerminalViewDelegate {
public:
    std::vector<std::pair<int, int>> sizes;
    std::vector<std::optional<int32_t>> exits;

    void sizeChanged(LocalProcessTerminalView&, int cols, int rows) override {
        sizes.emplace_back(cols, rows);
    }
    void setTerminalTitle(LocalProcessTerminalView&, const std::string&) override {}
    void hostCurrentDirectoryUpdate(TerminalView&, const std::optional<std::string>&) override {}
    void processTerminated(LocalProcessTerminalView&, std::optional<int32_t> code) override {
        exits.push_back(code);
    }
};

// Reads up to the last line of the buffer, so text that has scrolled off the screen is found too.
std::string screenText(LocalProcessTerminalView& view) {
    Terminal& terminal = view.terminal();
    return terminal.getText({0, 0}, {terminal.cols(), terminal.buffer().lines().count() - 1});
}

// Returns as soon as the text shows up, or false after ten seconds.
bool waitForScreen(LocalProcessTerminalView& view, const std::string& needle) {
    return QTest::qWaitFor([&] { return screenText(view).find(needle) != std::string::npos; },
                           10000);
}

TEST(LocalProcessTerminalViewTest, WindowSizeRecordAtABackingScale) {
    const winsize size = LocalProcessTerminalView::windowSize(2.0, 8, 17, 80, 24);
    EXPECT_EQ(size.ws_row, 24);
    EXPECT_EQ(size.ws_col, 80);
    // Pixel sizes are cells times cell size times scale: 80 * 8 * 2 = 1280 and 24 * 17 * 2 = 816.
    EXPECT_EQ(size.ws_xpixel, 1280);
    EXPECT_EQ(size.ws_ypixel, 816);
    // 500 * 100 * 3 = 150000 does not fit the 16-bit field, so it is held at 65535 instead of
    // wrapping.
    EXPECT_EQ(LocalProcessTerminalView::windowSize(3.0, 100, 100, 500, 10).ws_xpixel, 65535);
}

TEST(LocalProcessTerminalViewTest, ShellFollowsAResizeAndExitIsReportedOnce) {
    RecordingProcessHost host;
    LocalProcessTerminalView view;
    view.setProcessDelegate(&host);
    view.resize(70, 20);
    // No process is running yet, so the resize is not reported.
    EXPECT_TRUE(host.sizes.empty());

    view.startProcess("/bin/sh");
    view.resize(91, 33);
    EXPECT_EQ(host.sizes, (std::vector<std::pair<int, int>>{{91, 33}}));
    // stty prints rows before columns, hence "33 91" for a view of 91 by 33.
    view.send(std::string_view("stty size\n"));
    EXPECT_TRUE(waitForScreen(view, "33 91"));

    view.send(std::string_view("exit 3\n"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host.exits.empty(); }, 10000));
    // Leaves time for a second exit report, which the count below would catch.
    QTest::qWait(50);
    ASSERT_EQ(host.exits.size(), 1u);
    // The code is the raw wait status, with the exit value in its second byte: 3 << 8 = 768.
    EXPECT_EQ(host.exits[0], 3 << 8);
}

TEST(LocalProcessTerminalViewTest, HostDestroyedFirstIsNeverCalled) {
    // An optional keeps its value inside itself, so emplace later builds the new host at the old
    // address.
    std::optional<RecordingProcessHost> host(std::in_place);
    LocalProcessTerminalView view;
    view.resize(70, 20);
    view.setProcessDelegate(&*host);
    // The shell blocks in read until the newline is sent, so it exits only after the hosts have
    // been swapped.
    view.startProcess("/bin/sh", {"-c", "read line; exit 4"});
    host.reset();
    EXPECT_EQ(view.processDelegate(), nullptr);
    // Another host in the same place is not the one the view was given.
    host.emplace();
    view.resize(91, 33);
    view.send(std::string_view("\n"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.process().running(); }, 10000));
    QTest::qWait(200);
    EXPECT_TRUE(host->sizes.empty());
    EXPECT_TRUE(host->exits.empty());
}

TEST(LocalProcessTerminalViewTest, PastedEndMarkerDoesNotLeaveTheBracket) {
    LocalProcessTerminalView view;
    view.resize(80, 24);
    // Echo is off so that only cat's output shows, and cat -v prints ESC as "^[". Bracketed paste
    // is switched on before "ready" is printed, so seeing that word means the mode is set.
    view.startProcess("/bin/sh", {"-c", "stty -echo; printf '\\033[?2004hready\\n'; cat -v"});
    ASSERT_TRUE(waitForScreen(view, "ready"));
    QApplication::clipboard()->setText(QStringLiteral("a\x1b[201~b\n"));
    view.paste();
    view.send(std::string_view("\n"));
    ASSERT_TRUE(waitForScreen(view, "^[[200~ab"));
    // The closing marker may still appear on screen. Only one directly before "b" would mean that
    // the pasted marker got through.
    EXPECT_EQ(screenText(view).find("^[[201~b"), std::string::npos);
}

TEST(LocalProcessTerminalViewTest, ClipboardReadOnlyWhenAllowed) {
    LocalProcessTerminalView view;
    QApplication::clipboard()->setText(QStringLiteral("secret"));
    EXPECT_EQ(view.clipboardRead(static_cast<TerminalView&>(view)), std::nullopt);
    TerminalOptions options = view.terminal().options();
    options.allowClipboardRead = true;
    view.terminal().setOptions(options);
    EXPECT_EQ(view.clipboardRead(static_cast<TerminalView&>(view)),
              (std::vector<uint8_t>{'s', 'e', 'c', 'r', 'e', 't'}));

    // These bytes are not valid UTF-8, so the copy must leave the clipboard alone.
    const std::vector<uint8_t> invalid{0xff, 0xfe};
    view.clipboardCopy(static_cast<TerminalView&>(view), invalid);
    EXPECT_EQ(QApplication::clipboard()->text(), "secret");
    view.clipboardCopy(static_cast<TerminalView&>(view), std::vector<uint8_t>{'o', 'k'});
    EXPECT_EQ(QApplication::clipboard()->text(), "ok");
}

} // namespace
} // namespace kestrix
