#include "TerminalTestSupport.h"

#include <gtest/gtest.h>

using namespace kestrix;
using namespace kestrix::test;

namespace {

using Encoding = Terminal::MouseProtocolEncoding;

std::string hex(const std::string& bytes) {
    std::string out;
    char text[4];
    for (const char b : bytes) {
        std::snprintf(text, sizeof text, "%02X ", static_cast<uint8_t>(b));
        out += text;
    }
    return out.empty() ? out : out.substr(0, out.size() - 1);
}

} // namespace

TEST(TerminalMouseTest, ReportsInEveryEncoding) {
    struct Case {
        const char* name;
        Encoding encoding;
        bool send8bit;
        int flags;
        int x, y, pixelX, pixelY;
        bool motion;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"x10 press at origin", Encoding::x10, false, 0, 0, 0, 0, 0, false, "\x1b[M !!"},
        {"x10 caps at 255", Encoding::x10, false, 0, 300, 0, 0, 0, false, "\x1b[M \xff!"},
        {"utf8 column 100", Encoding::utf8, false, 0, 100, 0, 0, 0, false, "\x1b[M \xc2\x85!"},
        {"utf8 value 2047", Encoding::utf8, false, 0, 2014, 0, 0, 0, false,
         std::string("\x1b[M \0!", 6)},
        {"utf8 past 2047", Encoding::utf8, false, 0, 3000, 0, 0, 0, false, "\x1b[M \xdf\xbf!"},
        {"sgr control press", Encoding::sgr, false, 16, 9, 4, 0, 0, false, "\x1b[<16;10;5M"},
        {"sgr control release", Encoding::sgr, false, 19, 9, 4, 0, 0, false, "\x1b[<16;10;5m"},
        {"sgr motion without button", Encoding::sgr, false, 3, 0, 0, 0, 0, true, "\x1b[<35;1;1M"},
        {"sgr wheel", Encoding::sgr, false, 65, 2, 3, 0, 0, false, "\x1b[<65;3;4M"},
        {"urxvt right press", Encoding::urxvt, false, 2, 0, 0, 0, 0, false, "\x1b[34;1;1M"},
        {"sgr pixel press", Encoding::sgrPixel, false, 0, 3, 2, 250, 120, false,
         "\x1b[<0;250;120M"},
        {"sgr pixel release", Encoding::sgrPixel, false, 3, 3, 2, 250, 120, false,
         "\x1b[<0;250;120m"},
        {"8-bit introducer", Encoding::sgr, true, 0, 0, 0, 0, 0, false, "\x9b<0;1;1M"},
        {"8-bit x10", Encoding::x10, true, 0, 0, 0, 0, 0, false, "\x9bM !!"},
    };
    for (const Case& c : cases) {
        RecordingDelegate host;
        Terminal terminal(&host, smallOptions(80, 25));
        terminal.mouseProtocol = c.encoding;
        terminal.send8bit = c.send8bit;
        if (c.motion) {
            terminal.sendMotion(c.flags, c.x, c.y, c.pixelX, c.pixelY);
        } else {
            terminal.sendEvent(c.flags, c.x, c.y, c.pixelX, c.pixelY);
        }
        ASSERT_EQ(host.events.size(), 1U) << c.name;
        EXPECT_EQ(host.events[0].segments[0].origin,
                  TerminalOutboundOrigin::emulatorGeneratedReply);
        EXPECT_EQ(hex(replies(host)), hex(c.bytes)) << c.name;
    }
}

TEST(TerminalMouseTest, ButtonCodesCarryModifiersOnlyInTrackingModes) {
    struct Case {
        Terminal::MouseMode mode;
        int button;
        bool release, shift, meta, control;
        int code;
    };
    using Mode = Terminal::MouseMode;
    const std::vector<Case> cases = {
        {Mode::vt200, 4, false, true, false, true, 84},
        {Mode::x10, 4, false, true, false, true, 64},
        {Mode::off, 1, false, true, true, true, 1},
        {Mode::anyEvent, 5, false, false, true, false, 73},
        {Mode::buttonEventTracking, 2, true, false, false, true, 19},
        {Mode::vt200, 0, false, false, false, false, 0},
        {Mode::vt200, 3, false, false, false, false, 0},
        {Mode::vt200, 7, false, true, false, false, 4},
    };
    for (const Case& c : cases) {
        Terminal terminal(nullptr, smallOptions(80, 25));
        terminal.setMouseMode(c.mode);
        EXPECT_EQ(terminal.encodeButton(c.button, c.release, c.shift, c.meta, c.control), c.code)
            << "button " << c.button;
    }
}

TEST(TerminalMouseTest, ShortFormUsesCellsAsPixels) {
    RecordingDelegate host;
    Terminal terminal(&host, smallOptions(80, 25));
    terminal.mouseProtocol = Encoding::sgrPixel;
    terminal.sendEvent(0, 7, 8);
    EXPECT_EQ(replies(host), "\x1b[<0;7;8M");
}

TEST(TerminalMouseTest, ModesSetByTheProgramChooseCodeAndEncoding) {
    RecordingDelegate host;
    Terminal terminal(&host, smallOptions(80, 25));
    terminal.feed("\x1b[?1002h\x1b[?1006h");
    const int press = terminal.encodeButton(1, false, false, false, true);
    terminal.sendEvent(press, 9, 4);
    terminal.sendEvent(terminal.encodeButton(1, true, false, false, true), 9, 4);
    EXPECT_EQ(replies(host), "\x1b[<17;10;5M\x1b[<16;10;5m");
}
