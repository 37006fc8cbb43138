/*
 * Feeds DCS $ q setting requests to a terminal and compares its replies, where 1$r introduces a
 * known setting and 0$r an unknown one. Some inputs first change the setting, so the reply must
 * show current state.
 */
#include "TerminalTestSupport.h"

#include <gtest/gtest.h>

using namespace kestrix;
using namespace kestrix::test;

TEST(DecrqssHandlerTest, AnswersTheSettingsItKnows) {
    struct Case {
        std::string input;
        std::string reply;
    };
    // After ESC space G the reply uses the one-byte controls 0x90 and 0x9C. That literal is split
    // because a hex escape would swallow the digit after it.
    const std::vector<Case> cases = {
        {"\x1bP$qr\x1b\\", "\x1bP1$r1;24r\x1b\\"},
        {"\x1b[5;10r\x1bP$qr\x1b\\", "\x1bP1$r5;10r\x1b\\"},
        {"\x1bP$q\"q\x1b\\", "\x1bP1$r\"q\x1b\\"},
        {"\x1bP$q\"p\x1b\\", "\x1bP1$r65;1\"p\x1b\\"},
        {"\x1b[6 q\x1bP$q q\x1b\\", "\x1bP1$r2 q\x1b\\"},
        {"\x1b[?69h\x1b[5;20s\x1bP$qs\x1b\\", "\x1bP1$r5;20s\x1b\\"},
        {"\x1bP$qxy\x1b\\", "\x1bP0$r\x1b\\"},
        {"\x1bP$q\xc3\xa9\x1b\\", "\x1bP0$r\x1b\\"},
        {"\x1b G\x1bP$qr\x1b\\", "\x90"
                                 "1$r1;24r\x9c"},
        // Longer than any setting name: collecting stops and the answer is "unknown".
        {"\x1bP$q" + std::string(65, 'r') + "\x1b\\", "\x1bP0$r\x1b\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replyTo(c.input), c.reply) << c.input;
    }
}

TEST(DecrqssHandlerTest, AnswersTheCurrentAttribute) {
    RecordingDelegate host;
    Terminal terminal(&host);
    terminal.feed("\x1b[1;31m\x1bP$qm\x1b\\");
    EXPECT_EQ(replies(host), "\x1bP1$r" + terminal.curAttr.toSgr() + "\x1b\\");
    // Guards the check above: the attribute must really differ from the default one.
    EXPECT_NE(terminal.curAttr.toSgr(), Attribute().toSgr());
}

TEST(DecrqssHandlerTest, UnknownRequestLeavesADiagnostic) {
    Terminal terminal(nullptr);
    std::vector<std::string> lines;
    captureLog(terminal, lines);
    terminal.feed("\x1bP$qxy\x1b\\");
    EXPECT_EQ(lines, (std::vector<std::string>{"Info: Unknown DCS + xy"}));
}
