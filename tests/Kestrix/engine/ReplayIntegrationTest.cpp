#include "TerminalTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

using namespace kestrix;
using kestrix::test::runCommand;

namespace {

const std::filesystem::path fixture =
    std::filesystem::path(__FILE__).parent_path() / "fixtures" / "shell-output.txt";

// tmux on a private socket and configuration, showing the fixture in an 80 x 24 pane.
class TmuxPane {
public:
    TmuxPane() {
        const std::string name = "kestrix-replay-" + std::to_string(getpid());
        config_ = std::filesystem::temp_directory_path() / (name + ".conf");
        std::ofstream(config_) << "set -g status off\n";
        tmux_ = "tmux -L " + name + " -f " + config_.string() + " ";
        runCommand(tmux_ + "new-session -d -x 80 -y 24 \"stty -opost; cat '" + fixture.string() +
                   "'; sleep 60\"");
    }
    ~TmuxPane() {
        runCommand(tmux_ + "kill-server 2>/dev/null");
        std::filesystem::remove(config_);
    }
    // The pane once its contents stop changing.
    std::string settledScreen() {
        std::string previous;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string now =
                runCommand(tmux_ + "capture-pane -p") +
                runCommand(tmux_ + "display -p 'cursor #{cursor_y} #{cursor_x}'");
            if (!now.empty() && now == previous) {
                return now;
            }
            previous = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return previous;
    }

private:
    std::filesystem::path config_;
    std::string tmux_;
};

} // namespace

TEST(ReplayIntegrationTest, ShellOutputLooksAsInARealTerminal) {
    std::ifstream file(fixture, std::ios::binary);
    ASSERT_TRUE(file) << fixture;
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());

    Terminal terminal(nullptr, test::smallOptions(80, 24));
    terminal.feed(bytes);
    std::string ours;
    for (const std::string& row : ScreenSnapshot::rows(terminal)) {
        ours += row + "\n";
    }
    const auto [x, y] = terminal.getCursorLocation();
    ours += "cursor " + std::to_string(y) + " " + std::to_string(x) + "\n";

    TmuxPane pane;
    EXPECT_EQ(ours, pane.settledScreen());
}
