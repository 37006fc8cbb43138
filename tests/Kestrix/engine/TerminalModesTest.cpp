#include "TerminalTestSupport.h"

#include <gtest/gtest.h>

using namespace kestrix;
using namespace kestrix::test;

namespace {

std::string cursorOf(Terminal& terminal) {
    const auto [x, y] = terminal.getCursorLocation();
    return std::to_string(x) + "," + std::to_string(y);
}

} // namespace

// Each mode set and reset by its sequence, then read back through DECRQM.
TEST(TerminalModesTest, ModesSetAndResetAsTheModeReportShows) {
    struct Case {
        std::string input;
        std::string reply;
    };
    const std::vector<Case> cases = {
        {"\x1b[4h\x1b[4$p", "\x1b[4;1$y"},
        {"\x1b[4h\x1b[4l\x1b[4$p", "\x1b[4;2$y"},
        {"\x1b[20h\x1b[20$p", "\x1b[20;1$y"},
        {"\x1b[3$p", "\x1b[3;2$y"},
        {"\x1b[1$p\x1b[12$p\x1b[13$p\x1b[21$p", "\x1b[1;4$y\x1b[12;1$y\x1b[13;4$y\x1b[21;0$y"},
        {"\x1b[?1h\x1b[?1$p", "\x1b[?1;1$y"},
        {"\x1b[?6h\x1b[?6$p\x1b[?6l\x1b[?6$p", "\x1b[?6;1$y\x1b[?6;2$y"},
        {"\x1b[?7l\x1b[?7$p", "\x1b[?7;2$y"},
        {"\x1b[?25l\x1b[?25$p", "\x1b[?25;2$y"},
        {"\x1b[?47h\x1b[?47$p", "\x1b[?47;1$y"},
        {"\x1b[?69h\x1b[?69$p", "\x1b[?69;1$y"},
        {"\x1b[?1000h\x1b[?1000$p\x1b[?1003$p", "\x1b[?1000;1$y\x1b[?1003;2$y"},
        {"\x1b[?1004h\x1b[?1004$p", "\x1b[?1004;1$y"},
        {"\x1b[?2004h\x1b[?2004$p", "\x1b[?2004;1$y"},
        {"\x1b[?2004h\x1b[?2004l\x1b[?2004$p", "\x1b[?2004;2$y"},
        {"\x1b[?1049h\x1b[?1049$p", "\x1b[?1049;0$y"},
        {"\x1b[?2026h\x1b[?2026$p", "\x1b[?2026;1$y"},
        {"\x1b[?3$p\x1b[?1001$p\x1b[?1034$p", "\x1b[?3;2$y\x1b[?1001;2$y\x1b[?1034;4$y"},
        // A sequence of several modes is several sequences, in order.
        {"\x1b[?1;7;25l\x1b[?1$p\x1b[?7$p\x1b[?25$p", "\x1b[?1;2$y\x1b[?7;2$y\x1b[?25;2$y"},
        // 5 answers set while the screen is reversed, whatever the rendition.
        {"\x1b[?5h\x1b[?5$p\x1b[1m\x1b[?5$p\x1b[?5l\x1b[?5$p", "\x1b[?5;1$y\x1b[?5;1$y\x1b[?5;2$y"},
        // Reverse wraparound needs wraparound; resetting always clears it.
        {"\x1b[?7l\x1b[?45h\x1b[?45$p", "\x1b[?45;2$y"},
        {"\x1b[?45h\x1b[?45$p\x1b[?7l\x1b[?45l\x1b[?45$p", "\x1b[?45;1$y\x1b[?45;2$y"},
        // An encoding alone leaves tracking; resetting one also turns tracking off.
        {"\x1b[?1000h\x1b[?1006h\x1b[?1006$p\x1b[?1000$p", "\x1b[?1006;1$y\x1b[?1000;1$y"},
        {"\x1b[?1000h\x1b[?1006h\x1b[?1006l\x1b[?1006$p\x1b[?1000$p",
         "\x1b[?1006;2$y\x1b[?1000;2$y"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replyTo(c.input), c.reply) << c.input;
    }
}

TEST(TerminalModesTest, AlternateScreenRoundTripRestoresTheCursorAndShowsIt) {
    RecordingDelegate host;
    Terminal terminal(&host, smallOptions(10, 4));
    host.calls.clear();
    terminal.feed("main\x1b[2;3H\x1b[?25l\x1b[?1049h");
    EXPECT_TRUE(terminal.isCurrentBufferAlternate());
    EXPECT_FALSE(terminal.cursorHidden);
    terminal.feed("alt\x1b[4;8H\x1b[?1049l");
    EXPECT_FALSE(terminal.isCurrentBufferAlternate());
    EXPECT_EQ(screen(terminal), "main");
    EXPECT_EQ(cursorOf(terminal), "2,1");
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"showCursor", "bufferActivated", "bufferActivated"}));
    // 1049 cleared the alternate screen on the way out.
    terminal.feed("\x1b[?47h");
    EXPECT_EQ(screen(terminal), "");
}

TEST(TerminalModesTest, ModeFortySevenKeepsTheAlternateScreen) {
    Terminal terminal(nullptr, smallOptions(10, 4));
    terminal.feed("\x1b[?47hkept\x1b[?47l\x1b[?47h");
    EXPECT_EQ(screen(terminal), "kept");
    terminal.feed("\x1b[?1047l\x1b[?1047h");
    EXPECT_EQ(screen(terminal), "");
}

// DECCOLM clears the screen, resets the margins and homes the cursor; every mode, the rendition
// and the character sets stay.
TEST(TerminalModesTest, ColumnSwitchClearsTheScreenAndKeepsTheModes) {
    RecordingDelegate host;
    Terminal terminal(&host, smallOptions(80, 24));
    terminal.feed("\x1b[?25l\x1b[?7l\x1b[?1h\x1b[4h\x1b[1;31m\x1b(0\x1b[?1000h" +
                  std::string(30, 'x') + "\x1b[5;10r\x1b[?69h\x1b[3;20s\x1b[7;7H");
    host.calls.clear();
    for (const int cols : {132, 80}) {
        terminal.feed(cols == 132 ? "\x1b[?3h" : "\x1b[?3l");
        EXPECT_EQ(terminal.cols(), cols);
        EXPECT_EQ(screen(terminal), "") << cols;
        EXPECT_EQ(terminal.getCursorLocation(), (std::pair{0, 0})) << cols;
        const Buffer& buffer = terminal.buffer();
        EXPECT_EQ(std::vector({buffer.scrollTop(), buffer.scrollBottom(), buffer.marginLeft(),
                               buffer.marginRight()}),
                  std::vector({0, 23, 0, cols - 1}));
        EXPECT_TRUE(terminal.cursorHidden);
        EXPECT_FALSE(terminal.wraparound);
        EXPECT_TRUE(terminal.applicationCursor);
        EXPECT_TRUE(terminal.insertMode);
        EXPECT_TRUE(terminal.marginMode);
        EXPECT_EQ(terminal.mouseMode(), Terminal::MouseMode::vt200);
        EXPECT_TRUE(terminal.curAttr.style.contains(CharacterStyle::bold));
        EXPECT_EQ(terminal.curAttr.fg, Attribute::Color::ansi256(1));
        EXPECT_TRUE(terminal.charset.has_value());
    }
    // Going wide reports the size after the clear, going back before it; nothing else is told.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"sizeChanged 132", "sizeChanged 80"}));
    host.calls.clear();
    terminal.feed("q\x1b[?40l\x1b[?3h");
    EXPECT_EQ(terminal.cols(), 80);
    EXPECT_EQ(screen(terminal), "\u2500");
    EXPECT_TRUE(host.calls.empty());
}

TEST(TerminalModesTest, OnlyUnlistedModesLeaveADiagnostic) {
    struct Case {
        std::string input;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"\x1b[2h\x1b[?95h\x1b[?1034h\x1b[3l\x1b[?63h\x1b[?41l", {}},
        {"\x1b[?1001h", {"Info: Unhandled DEC Private Mode Set (DECSET) with 1001 and [63]"}},
        {"\x1b[3h", {"Info: Unhandled verbatim setMode with 3 and []"}},
        {"\x1b[?9999l", {"Info: Unhandled DEC Private Mode Reset (DECRST) with 9999"}},
        {"\x1b[>5h", {"Info: Unhandled setMode (SM) with 5 and [62]"}},
    };
    for (const Case& c : cases) {
        Terminal terminal(nullptr);
        std::vector<std::string> lines;
        captureLog(terminal, lines);
        terminal.feed(c.input);
        EXPECT_EQ(lines, c.lines) << c.input;
    }
}

// DECSCNM (the visual bell) reverses the whole screen as the view draws it; the rendition in
// force and the cells keep their colours.
TEST(TerminalModesTest, ScreenReverseKeepsTheRendition) {
    struct Case {
        std::string input;
        bool reversed;
    };
    const std::vector<Case> cases = {
        {"\x1b[1;31mX\x1b[?5hY\x1b[?5lZ", false},
        {"\x1b[1;31mX\x1b[?5hY\x1b[?5hZ", true},
        {"\x1b[1;31mX\x1b[?5hY\x1b[?5;2lZ", false},
        {"\x1b[?5h\x1b"
         "c\x1b[1;31mXYZ",
         false},
    };
    for (const Case& c : cases) {
        Terminal terminal(nullptr, smallOptions(10, 2));
        terminal.feed(c.input);
        EXPECT_EQ(screen(terminal), "XYZ") << c.input;
        EXPECT_EQ(terminal.reverseVideo, c.reversed) << c.input;
        for (int col = 0; col < 3; ++col) {
            const std::optional<CharData> cell = terminal.getCharData(col, 0);
            ASSERT_TRUE(cell) << c.input << " column " << col;
            const Attribute& attribute = cell->attribute;
            EXPECT_EQ(attribute.fg, Attribute::Color::ansi256(1)) << c.input << " column " << col;
            EXPECT_EQ(attribute.bg, Attribute::Color::defaultColor()) << c.input;
            EXPECT_EQ(attribute.style.rawValue, CharacterStyle::bold)
                << c.input << " column " << col;
        }
    }
    // Every row is drawn again when the mode changes, and only then.
    Terminal terminal(nullptr, smallOptions(10, 4));
    terminal.feed("\x1b[?5h");
    terminal.clearUpdateRange();
    terminal.feed("\x1b[?5h");
    EXPECT_FALSE(terminal.getUpdateRange().has_value());
    terminal.feed("\x1b[?5l");
    EXPECT_EQ(terminal.getUpdateRange(), (std::pair{0, 4}));
}

TEST(TerminalModesTest, CursorStyleChangesOnlyOnANewStyle) {
    RecordingDelegate host;
    Terminal terminal(&host);
    host.calls.clear();
    terminal.feed("\x1b[2 q\x1b[2 q\x1b[7 q\x1b[3q");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"cursorStyle 1 from 0"}));
    EXPECT_EQ(terminal.options().cursorStyle, CursorStyle::steadyBlock);
    terminal.feed("\x1b[6 q\x1b[ q");
    EXPECT_EQ(terminal.options().cursorStyle, CursorStyle::blinkBlock);
    terminal.feed("\x1b[4 q\x1b[1 q");
    EXPECT_EQ(terminal.options().cursorStyle, CursorStyle::blinkBlock);
    EXPECT_EQ(host.calls.size(), 5U);
}

TEST(TerminalModesTest, SoftResetRestoresModesButKeepsScreenCursorAndMarginMode) {
    RecordingDelegate host;
    Terminal terminal(&host, smallOptions(20, 6));
    terminal.feed("\x1b[1;31mred\x1b[4h\x1b[?25l\x1b[?6h\x1b[2;5r\x1b[?69h\x1b[3;9s\x1b[3;4H");
    terminal.feed("\x1b]4;1;rgb:00/00/00\x1b\\");
    terminal.feed("\x1b[?1000h\x1b[?2004h");
    host.calls.clear();
    const std::string cursorBefore = cursorOf(terminal);
    terminal.feed("\x1b[!p");
    EXPECT_EQ(cursorOf(terminal), cursorBefore);
    EXPECT_EQ(terminal.curAttr, Attribute());
    EXPECT_FALSE(terminal.insertMode);
    EXPECT_FALSE(terminal.originMode);
    EXPECT_FALSE(terminal.cursorHidden);
    EXPECT_TRUE(terminal.marginMode);
    EXPECT_EQ(terminal.buffer().scrollTop(), 0);
    EXPECT_EQ(terminal.buffer().scrollBottom(), 5);
    EXPECT_EQ(terminal.buffer().marginLeft(), 0);
    EXPECT_EQ(terminal.buffer().marginRight(), 19);
    EXPECT_EQ(terminal.mouseMode(), Terminal::Terminal::MouseMode::vt200);
    EXPECT_TRUE(terminal.bracketedPasteMode);
    EXPECT_EQ(terminal.ansiColors(), terminal.defaultAnsiColors());
    EXPECT_EQ(screen(terminal), "red");
    EXPECT_EQ(terminal.getCharData(0, 0)->attribute.fg, Attribute::Color::ansi256(1));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"colorChanged all", "showCursor"}));
    // The cursor is shown even when it was visible already.
    terminal.feed("\x1b[!p");
    EXPECT_EQ(host.calls.back(), "showCursor");
}
