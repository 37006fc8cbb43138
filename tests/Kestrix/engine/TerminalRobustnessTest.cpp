/*
 * Drives terminals of random size with random bytes, resizes, buffer switches and mode changes,
 * and checks after each step that the cursor is still within its bounds. A second test checks that
 * diagnostics reach the installed sink and leave stdout empty. The random draws come from one
 * generator with a fixed seed, so an added or removed draw changes every round after it.
 */
#include "TerminalTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace kestrix;
using namespace kestrix::test;

namespace {

// Bytes weighted towards what makes sequences: introducers, digits, separators, finals, controls
// and UTF-8 lead and continuation bytes.
std::string hostileBytes(std::mt19937& random, size_t length) {
    // Repeated characters raise their odds: ESC and the brackets stand here three times, so that
    // many draws begin a sequence. The literal is split after hex escapes where the next character
    // could be read as another hex digit.
    static const std::string alphabet = "\x1b\x1b\x1b[[[]]_P^X0123456789;;::?>=!\"$' #%()*+-./"
                                        "@ABCDEFGHIJKLMPSTXZ`abcdefghlmnpqrstuvxyz{|}~\x07\x08\t\n"
                                        "\r\x0e\x0f\x18\x19\x1a\x84\x85\x88\x90\x9b\x9c\x9d\x9f"
                                        "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\xef\xb8\x8f\xcc\x81";
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        // About one byte in eight is drawn from the whole range, NUL and broken UTF-8 included;
        // the rest come from the alphabet.
        out.push_back(random() % 8 == 0 ? static_cast<char>(random() % 256)
                                        : alphabet[random() % alphabet.size()]);
    }
    return out;
}

} // namespace

// Arbitrary input, sizes and mode changes never crash the terminal or lose the cursor.
TEST(TerminalRobustnessTest, SurvivesHostileInputResizesAndModeChanges) {
    std::mt19937 random(2024);
    for (int round = 0; round < 150; ++round) {
        RecordingDelegate host;
        TerminalOptions options =
            smallOptions(2 + static_cast<int>(random() % 30), 1 + static_cast<int>(random() % 12));
        options.scrollback = static_cast<int>(random() % 20);
        options.regionalIndicatorWidth =
            random() % 2 ? RegionalIndicatorWidth::wide : RegionalIndicatorWidth::narrow;
        Terminal terminal(&host, options);
        for (int step = 0; step < 40; ++step) {
            switch (random() % 10) {
            case 0:
                // Zero columns or rows can be drawn here, which the terminal has to raise to its
                // smallest size.
                terminal.resize(static_cast<int>(random() % 40), static_cast<int>(random() % 15));
                break;
            case 1:
                terminal.setOutboundGeneration(random() % 3);
                break;
            case 2:
                if (random() % 2) {
                    terminal.activateAltBuffer(std::nullopt);
                } else {
                    terminal.activateNormalBuffer(random() % 2 == 0);
                }
                break;
            case 3: {
                const auto mode = [&](const std::string& prefix, int number) {
                    return "\x1b[" + prefix + std::to_string(number) + (random() % 2 ? "h" : "l");
                };
                // The region and margins are kept inside the current size: with 12 rows and top 3,
                // the bottom parameter runs from 4 to 12. Modulo by rows - top cannot be a
                // division by zero, because top is below rows. Margin mode goes on before the
                // margins are set, and the random switches follow, so modes also change while a
                // region is in place.
                const auto top = random() % terminal.rows();
                const auto left = random() % terminal.cols();
                terminal.feed("\x1b[" + std::to_string(top + 1) + ";" +
                              std::to_string(top + 1 + random() % (terminal.rows() - top)) + "r" +
                              "\x1b[?69h\x1b[" + std::to_string(left + 1) + ";" +
                              std::to_string(left + 1 + random() % (terminal.cols() - left)) + "s" +
                              mode("?", 69) + mode("?", 6) + mode("", 4) + mode("?", 7) +
                              mode("?", 45));
                break;
            }
            default:
                terminal.feed(hostileBytes(random, 1 + random() % 300));
                break;
            }
            const auto [x, y] = terminal.getCursorLocation();
            ASSERT_GE(x, 0);
            // The column may equal the width: after a character in the last column the cursor
            // waits there for the wrap. The row has no such extra position.
            ASSERT_LE(x, terminal.cols());
            ASSERT_GE(y, 0);
            ASSERT_LT(y, terminal.rows());
        }
        // The result is dropped; reading the rows is itself the check that the final buffer can
        // still be walked.
        ScreenSnapshot::rows(terminal);
    }
}

// A host that installs its own sink gets every diagnostic line, and nothing reaches stdout.
TEST(TerminalRobustnessTest, DiagnosticsGoOnlyToTheHostsLogSink) {
    RecordingDelegate host;
    Terminal terminal(&host, smallOptions(20, 5));
    std::vector<std::string> lines;
    terminal.logSink = [&lines](std::string_view line) { lines.emplace_back(line); };
    terminal.silentLog = false;
    testing::internal::CaptureStdout();
    terminal.feed(std::string_view("\x1b]999;x\x07"));
    // A negative start has to end in a logged assertion line, not in an abort.
    terminal.buffer().lines().shiftElements(-1, 1, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Info: Kestrix: Unknown OSC code: 999");
    EXPECT_EQ(lines[1], "Assertion at start=-1 count=1 offset=1: start < 0");
}
