/*
 * Runs a real shell on a pseudo terminal and checks what arrives at the master side. Both tests
 * hand the master descriptor to a UniqueFd and wait with poll, so a silent child cannot block
 * them, and both reap the child with waitpid.
 */
#include "Kestrix/engine/PseudoTerminalHelpers.h"
#include "Kestrix/engine/UniqueFd.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

using kestrix::PseudoTerminalHelpers;

namespace {

// Everything the child writes, until its side of the terminal closes.
std::string readUntilClosed(int fd) {
    std::string text;
    char chunk[256];
    while (true) {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, 10000) <= 0) {
            ADD_FAILURE() << "the child went quiet";
            return text;
        }
        // On Linux a master whose other side has closed reports an error rather than end of file,
        // so a negative result is as normal an end as zero.
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            return text;
        }
        text.append(chunk, static_cast<size_t>(n));
    }
}

} // namespace

TEST(PseudoTerminalHelpersIntegrationTest, ForkRunsTheArgumentVectorAsGivenAndResizes) {
    winsize size = PseudoTerminalHelpers::makeWindowSize(24, 80, 0, 0);
    // The child waits for one line, so the new size is in place before it asks.
    const auto started = PseudoTerminalHelpers::fork(
        "/bin/sh", {"sh", "-c", "read line; stty size; printf \"$LABEL\""}, {"LABEL=env ok"},
        std::nullopt, size);
    ASSERT_TRUE(started);
    const kestrix::UniqueFd master(started->masterFd);
    EXPECT_EQ(PseudoTerminalHelpers::setWinSize(master.get(), {40, 120, 0, 0}), 0);
    // The terminal turns the carriage return into a newline, which completes the child's read.
    EXPECT_EQ(write(master.get(), "go\r", 3), 3);
    const std::string output = readUntilClosed(master.get());
    // Searched for, not compared whole, because the terminal's echo of "go" may come first. The
    // \r\n is the terminal's form of the newline from stty.
    EXPECT_NE(output.find("40 120\r\nenv ok"), std::string::npos) << output;
    int status = 0;
    EXPECT_EQ(waitpid(started->pid, &status, 0), started->pid);
    EXPECT_EQ(status, 0);
}

TEST(PseudoTerminalHelpersIntegrationTest, AvailableBytesCountsWaitingOutput) {
    winsize size = PseudoTerminalHelpers::makeWindowSize(24, 80, 0, 0);
    const auto started = PseudoTerminalHelpers::fork(
        "/bin/sh", {"sh", "-c", "printf 12345; sleep 5"}, {}, std::nullopt, size);
    ASSERT_TRUE(started);
    const kestrix::UniqueFd master(started->masterFd);
    pollfd entry{master.get(), POLLIN, 0};
    ASSERT_EQ(poll(&entry, 1, 10000), 1);
    // The pair is status, then byte count; the child's sleep keeps its side open meanwhile.
    EXPECT_EQ(PseudoTerminalHelpers::availableBytes(master.get()), (std::pair<int, int>{0, 5}));
    kill(started->pid, SIGKILL);
    waitpid(started->pid, nullptr, 0);
}
