#include "TmuxPaneOutput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace kestrix;
using namespace kestrix::test;

namespace {

// The position of the first row holding text, as a buffer position of its first character.
std::optional<Position> find(Terminal& terminal, const std::string& text) {
    Buffer& buffer = terminal.buffer();
    for (int row = 0; row < buffer.lines().count(); ++row) {
        const std::string line = terminal.translateBufferLineToString(buffer, row, 0, -1);
        if (const size_t at = line.find(text); at != std::string::npos) {
            return Position{static_cast<int>(at), row};
        }
    }
    return std::nullopt;
}

} // namespace

// GNU ls marks each name as an OSC 8 link to its file URL; the bytes it wrote to a tmux pane are
// fed to the terminal, and every name resolves to its link.
TEST(HyperlinkIntegrationTest, LinksWrittenByLsInATmuxPane) {
    const std::string name = "kestrix-links-" + std::to_string(getpid());
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(dir / "files");
    std::ofstream(dir / "files" / "alpha.txt") << "a";
    std::ofstream(dir / "files" / "beta notes.md") << "b";
    // Done once the last name's link has been closed again.
    const std::string bytes = tmuxPaneOutput(
        "ls --hyperlink=always --color=never -1 \"" + (dir / "files").string() + "\"",
        [](const std::string& text) {
            const size_t last = text.find("notes.md");
            return last != std::string::npos && text.find("\x1b]8;;", last) != std::string::npos;
        });
    std::filesystem::remove_all(dir);
    ASSERT_NE(bytes.find("\x1b]8;"), std::string::npos) << bytes;

    Terminal terminal(nullptr, smallOptions(100, 20));
    terminal.feed(bytes);
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    const std::string prefix = "file://" + std::string(host) + (dir / "files").string() + "/";
    struct Case {
        std::string shown;
        std::string uri;
    };
    for (const Case& c : {Case{"alpha.txt", prefix + "alpha.txt"},
                          Case{"beta notes.md", prefix + "beta%20notes.md"}}) {
        const std::optional<Position> at = find(terminal, c.shown);
        ASSERT_TRUE(at.has_value()) << c.shown;
        const std::optional<LinkMatch> match =
            terminal.explicitLinkMatch({at->col + 2, at->row}, terminal.buffer());
        ASSERT_TRUE(match.has_value()) << c.shown;
        EXPECT_EQ(match->text, c.uri);
        // ls quotes a name holding a space; the quotes belong to the link.
        EXPECT_LE(match->range.start, at->col) << c.shown;
        EXPECT_GE(match->range.end, at->col + static_cast<int>(c.shown.size())) << c.shown;
        EXPECT_EQ(terminal.link(LinkLookupLocation::buffer(*at), LinkLookupMode::explicitOnly),
                  c.uri);
    }
}
