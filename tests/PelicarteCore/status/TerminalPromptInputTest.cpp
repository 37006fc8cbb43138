/*
 * Checks the rule that input clears the prompt line when an Enter or a line kill (\x15) has
 * nothing but blanks after it.
 */
#include "PelicarteCore/status/TerminalPromptInput.h"

#include <gtest/gtest.h>

using pelicarte::TerminalPromptInput::clearsInputLine;

TEST(TerminalPromptInput, EnterOrLineKillWithNothingVisibleAfter) {
    struct Case {
        QByteArray bytes;
        bool clears;
    };
    // Enter may be "\r" or "\n", and bytes of a multi-byte character count as visible.
    const Case cases[] = {
        {QByteArray(), false},
        {"\r", true},
        {"\rx", false},
        {"ls -la\n  ", true},
        {"hello", false},
        {"\x15 ", true},
        {"\x15word", false},
        {"\x1b[A", false},
        // A visible byte after Enter but a later line kill still clears.
        {"\rab\x15", true},
        {"\r\xc3\xa9", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clearsInputLine(c.bytes), c.clears) << c.bytes.toHex().toStdString();
}
