/*
 * Runs real child programs under a headless terminal and checks both directions of the connection:
 * output that reaches the screen, and the environment, window size and replies that reach the
 * child. HeadlessRun starts the program and waits until the end callback fulfils a promise, after
 * which the screen is compared.
 */
#include "TerminalTestSupport.h"

#include "Kestrix/engine/HeadlessTerminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <set>
#include <sstream>
#include <string>

using namespace kestrix;
using namespace std::chrono_literals;

namespace {

using test::ScopedEnvironment;

// Runs a program under a headless terminal and waits for its end.
struct HeadlessRun {
    explicit HeadlessRun(TerminalOptions options = test::smallOptions(80, 25))
        : headless({}, options, [this](std::optional<int32_t> code) { ended.set_value(code); }) {}

    // Good for one call per object, since a promise gives out its future only once. A child that
    // has not ended after ten seconds fails the test and is terminated, and the result is then
    // empty.
    std::optional<int32_t> run(const std::string& executable,
                               const std::vector<std::string>& args = {}) {
        headless.process().startProcess(executable, args);
        // Fetching the future after the start loses nothing, because the promise keeps a value
        // that was set earlier.
        std::future<std::optional<int32_t>> end = ended.get_future();
        if (end.wait_for(10s) != std::future_status::ready) {
            ADD_FAILURE() << "the child did not end";
            headless.process().terminate();
            return std::nullopt;
        }
        return end.get();
    }
    std::string screen() { return test::screen(headless.terminal()); }

    // Declared before headless so that it is built first and destroyed last; the callback held by
    // headless writes to it.
    std::promise<std::optional<int32_t>> ended;
    HeadlessTerminal headless;
};

// Sets or clears an environment variable for one test and puts it back afterwards.

} // namespace

TEST(HeadlessTerminalIntegrationTest, OutputLandsInTheScreenAndTheEndGetsTheRawStatus) {
    HeadlessRun run;
    // The raw wait status carries the exit code in its second byte: 3 * 256 = 768. A program that
    // cannot be started ends with 127, and 127 * 256 = 32512.
    EXPECT_EQ(run.run("/bin/sh", {"-c", "printf hello; exit 3"}), 768);
    EXPECT_EQ(run.screen(), "hello");

    HeadlessRun missing;
    EXPECT_EQ(missing.run("/no/such/program"), 32512);
}

TEST(HeadlessTerminalIntegrationTest, DefaultEnvironmentPassesOnlyTheChosenVariables) {
    const ScopedEnvironment user("USER", "agent");
    const ScopedEnvironment language("LANG", "de_DE.UTF-8");
    const ScopedEnvironment display("DISPLAY", nullptr);
    // Set in the parent only to show that it is not handed on: its name is not in the allowed set
    // below.
    const ScopedEnvironment secret("KESTRIX_TEST_SECRET", "hunter2");
    HeadlessRun run;
    EXPECT_EQ(run.run("/usr/bin/env"), 0);
    std::set<std::string> names;
    std::istringstream lines(run.screen());
    std::string entry;
    // The screen text joins its rows with a bar, so each piece is one NAME=value row printed by
    // env.
    while (std::getline(lines, entry, '|')) {
        names.insert(entry.substr(0, entry.find('=')));
    }
    for (const char* expected :
         {"TERM=xterm-256color", "COLORTERM=truecolor", "LANG=de_DE.UTF-8", "USER=agent"}) {
        EXPECT_NE(run.screen().find(expected), std::string::npos) << expected;
    }
    const std::set<std::string> allowed{"TERM",    "COLORTERM", "LANG",   "LOGNAME", "USER",
                                        "DISPLAY", "LC_CTYPE",  "LC_ALL", "HOME"};
    for (const std::string& name : names) {
        EXPECT_TRUE(allowed.contains(name)) << name;
    }
    EXPECT_FALSE(names.contains("DISPLAY"));
}

TEST(HeadlessTerminalIntegrationTest, ChildSeesTheTerminalSize) {
    HeadlessRun run(test::smallOptions(100, 30));
    // stty prints rows before columns, the reverse of the order given to smallOptions.
    EXPECT_EQ(run.run("/bin/stty", {"size"}), 0);
    EXPECT_EQ(run.screen(), "30 100");
}

TEST(HeadlessTerminalIntegrationTest, EngineRepliesReachTheChild) {
    HeadlessRun run;
    // The reply is 26 bytes; its escapes are shown as E so the screen keeps them.
    EXPECT_EQ(run.run("/bin/sh", {"-c", "stty raw -echo; printf '\\033]4;1;?\\007'; "
                                        "head -c 26 | tr '\\033' E"}),
              0);
    // Raw mode lets head read a reply that has no newline, and without echo the reply appears only
    // once. Each colour byte is doubled to four digits, so c2 is sent as c2c2.
    EXPECT_EQ(run.screen(), "E]4;1;rgb:c2c2/3636/2121E\\");
}

TEST(HeadlessTerminalIntegrationTest, AnnouncedDirectoryIsKept) {
    HeadlessRun run;
    EXPECT_EQ(run.run("/bin/sh", {"-c", "printf '\\033]7;file://host/srv/app\\007'"}), 0);
    EXPECT_EQ(run.headless.dir(), "file://host/srv/app");
}

TEST(HeadlessTerminalIntegrationTest, ChangeScrollbackWithoutACountSetsZero) {
    HeadlessRun run;
    run.headless.changeScrollback(std::nullopt);
    EXPECT_EQ(run.headless.terminal().options().scrollback, 0);
}
