/*
 * Feeds escape sequences to a terminal and checks the bytes it sends back, or the diagnostics it
 * logs when a request has no answer. Most tests are tables of input and expected reply run through
 * one helper, so the terminal's state before a query is built by the sequences in front of it in
 * the same string. The keyboard stack, cursor restore and log tests hold a terminal themselves,
 * because they check state that does not show in a reply.
 */
#include "TerminalTestSupport.h"

#include <gtest/gtest.h>

using namespace kestrix;
using namespace kestrix::test;

namespace {

struct ReplyCase {
    std::string input;
    std::string reply;
};

void expectReplies(const std::vector<ReplyCase>& cases,
                   const TerminalOptions& options = smallOptions(80, 24)) {
    for (const ReplyCase& c : cases) {
        EXPECT_EQ(replyTo(c.input, options), c.reply) << c.input;
    }
}

} // namespace

TEST(TerminalReportsTest, DeviceAttributesAndStatusReports) {
    // An empty reply means the request must be met with silence. In the last origin mode case the
    // region starts at row 4 counted from 0 and the cursor is still on row 0, so the extended
    // report gives 0 - 4 + 1 = -3 while the plain one stops at 1.
    expectReplies({
        {"\x1b[c", "\x1b[?65;4;1;2;6;21;22;17;28c"},
        {"\x1b[0c", "\x1b[?65;4;1;2;6;21;22;17;28c"},
        {"\x1b[>c", "\x1b[>65;20;1c"},
        {"\x1b[1c\x1b[>1c\x1b[=c", ""},
        {"\x1b[5n", "\x1b[0n"},
        {"\x1b[3;7H\x1b[6n", "\x1b[3;7R"},
        {"\x1b[7n\x1b[>6n", ""},
        {"\x1b[?15n\x1b[?25n\x1b[?26n", "\x1b[?10n\x1b[?21n\x1b[?27;1;0;0n"},
        {"\x1b[?55n\x1b[?56n\x1b[?62n", "\x1b[?53n\x1b[?57;1n\x1b[0*{"},
        {"\x1b[?75n\x1b[?85n\x1b[?99n", "\x1b[?70n\x1b[?83n"},
        {"\x1b[?63;7n", "\x1bP7!~0000\x1b\\"},
        {"\x1b[?63n", "\x1bP0!~0000\x1b\\"},
        // Origin mode counts from the region's top row; the extended report has no lower bound.
        {"\x1b[5;20r\x1b[?6h\x1b[1;2H\x1b[6n\x1b[?6n", "\x1b[1;2R\x1b[?1;2;1R"},
        {"\x1b[5;20r\x1b[?6h\x1b[6n\x1b[?6n", "\x1b[1;1R\x1b[?-3;1;1R"},
        // After S8C1T every introducer is the 8-bit one.
        {"\x1b G\x1b[?63n\x1b[5n", "\x90"
                                   "0!~0000\x9c\x9b"
                                   "0n"},
        {"\x1b G\x1b F\x1b[5n", "\x1b[0n"},
    });
    TerminalOptions noSixel = smallOptions(80, 24);
    noSixel.enableSixelReported = false;
    expectReplies({{"\x1b[c", "\x1b[?65;1;2;6;21;22;17;28c"}}, noSixel);
    // The terminal name picks the answer to the same query, and for vt100 there is none.
    for (const auto& [name, reply] :
         std::vector<std::pair<std::string, std::string>>{{"screen-256color", "\x1b[?1;2c"},
                                                          {"rxvt-unicode", "\x1b[?1;2c"},
                                                          {"linux", "\x1b[?6c"},
                                                          {"vt100", ""}}) {
        TerminalOptions options = smallOptions(80, 24);
        options.termName = name;
        expectReplies({{"\x1b[c", reply}}, options);
    }
}

TEST(TerminalReportsTest, CursorReportSubtractsTheLeftMarginOnlyWhereItShould) {
    // Origin mode with a left margin of 10 but margin mode off: the plain report subtracts the
    // margin, the extended one does not.
    expectReplies({{"\x1b[?69h\x1b[11;40s\x1b[?69l\x1b[?6h\x1b[1;15H\x1b[6n\x1b[?6n",
                    "\x1b[1;5R\x1b[?1;15;1R"}});
}

TEST(TerminalReportsTest, KittyKeyboardFlagsPushPopSetAndQuery) {
    // A push saves the flags in force and then sets the new ones, so 1, 3, pop gives 1 again.
    // Popping more entries than exist ends at 0, and 255 is cut to the five known bits, 31. In the
    // set form, mode 2 adds bits (1 and 5 give 5), mode 3 removes them (5 without 4 gives 1), and
    // an unknown mode changes nothing.
    expectReplies({
        {"\x1b[>1u\x1b[>3u\x1b[?u", "\x1b[?3u"},
        {"\x1b[>1u\x1b[>3u\x1b[<u\x1b[?u", "\x1b[?1u"},
        {"\x1b[>1u\x1b[>3u\x1b[<u\x1b[<5u\x1b[?u\x1b[<u\x1b[?u", "\x1b[?0u\x1b[?0u"},
        // Popping two entries, then exactly the whole stack.
        {"\x1b[>1u\x1b[>2u\x1b[>3u\x1b[>4u\x1b[<2u\x1b[?u\x1b[<u\x1b[?u", "\x1b[?2u\x1b[?1u"},
        {"\x1b[=5u\x1b[>1u\x1b[>2u\x1b[<2u\x1b[?u", "\x1b[?5u"},
        {"\x1b[>255u\x1b[?u", "\x1b[?31u"},
        {"\x1b[=1u\x1b[=5;2u\x1b[?u\x1b[=4;3u\x1b[?u\x1b[=8;9u\x1b[?u", "\x1b[?5u\x1b[?1u\x1b[?1u"},
        // Each screen keeps its own flags.
        {"\x1b[?1049h\x1b[>7u\x1b[?u\x1b[?1049l\x1b[?u", "\x1b[?7u\x1b[?0u"},
        {"\x1b G\x1b[>2u\x1b[?u", "\x9b?2u"},
    });
    Terminal terminal(nullptr);
    // Seventeen pushes save 0 to 16, one more than the stack holds, so the oldest entry, 0, is
    // dropped and 1 is at the front.
    for (int i = 1; i <= 17; ++i) {
        terminal.feed("\x1b[>" + std::to_string(i) + "u");
    }
    EXPECT_EQ(terminal.keyboardModeNormal.stack.size(), 16U);
    EXPECT_EQ(terminal.keyboardModeNormal.stack.front(), 1);
    EXPECT_EQ(terminal.keyboardEnhancementFlags(), 17);
}

TEST(TerminalReportsTest, PlainCsiURestoresTheCursorAndOtherIntermediatesDoNothing) {
    Terminal terminal(nullptr, smallOptions(20, 5));
    terminal.feed("\x1b[2;3H\x1b[s\x1b[5;9H\x1b[$u");
    EXPECT_EQ(terminal.getCursorLocation(), (std::pair{8, 4}));
    terminal.feed("\x1b[u");
    EXPECT_EQ(terminal.getCursorLocation(), (std::pair{2, 1}));
}

TEST(TerminalReportsTest, UnhandledRequestsLeaveTheirDiagnostics) {
    Terminal terminal(nullptr);
    std::vector<std::string> lines;
    captureLog(terminal, lines);
    // Seven sequences give five lines: the two with the prefixes = and > are ignored without a
    // word.
    terminal.feed("\x1b[1c\x1b[#p\x1b[=c\x1b[6m\x1b[>4m\x1b['z\x1b[#{");
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Info: SendDeviceAttributes got [1] and ",
                         "Info: Unhandled CSI 35 with pars=[0]",
                         "Info: Unknown SGR attribute: 6 [6]",
                         "Info: TODO: Enable Locator Reporting (DECELR)",
                         "Info: CSI # { not implemented - XTPUSHSGR with [0]",
                     }));
    // Quiet by default: none of it reaches a host that did not ask for the log.
    Terminal quiet(nullptr);
    std::vector<std::string> none;
    // A sink alone is not enough for these diagnostics; silentLog must be cleared as well.
    quiet.logSink = [&none](std::string_view line) { none.emplace_back(line); };
    quiet.feed("\x1b[6m\x1b['z\x1b[?1001h");
    EXPECT_TRUE(none.empty());
}
