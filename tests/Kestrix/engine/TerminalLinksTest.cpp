#include "TerminalTestSupport.h"

#include "Kestrix/buffer/TinyAtom.h"
#include "Kestrix/engine/ImplicitLinkPattern.h"

#include <gtest/gtest.h>

using namespace kestrix;
using namespace kestrix::test;

namespace {

using Location = LinkLookupLocation;
using Mode = LinkLookupMode;

std::optional<LinkMatch> implicitAt(Terminal& terminal, int col, int row) {
    return terminal.implicitLinkMatch({col, row}, terminal.buffer());
}

std::vector<LinkMatch::RowRange> rows(std::initializer_list<std::array<int, 3>> spans) {
    std::vector<LinkMatch::RowRange> out;
    for (const auto& [row, start, end] : spans) {
        out.push_back({row, {start, end}});
    }
    return out;
}

// An 80-column screen where a program broke a long URL itself after the upper row's lastCol.
std::string brokenUrl(int upperLength) {
    const std::string url = "https://example.com/" + std::string(200, 'x');
    std::string upper = url.substr(0, static_cast<size_t>(upperLength));
    return upper + "\r\n" + url.substr(static_cast<size_t>(upperLength), 40);
}

} // namespace

TEST(TerminalLinksTest, PatternIsTheFixedOne) {
    EXPECT_EQ(std::u16string_view(ImplicitLinkPattern::source()).size(), 719U);
    EXPECT_TRUE(ImplicitLinkPattern::available());
}

TEST(TerminalLinksTest, ImplicitMatchesOnOneRow) {
    struct Case {
        const char* name;
        std::string input;
        int col;
        std::optional<std::string> text;
        ColumnRange range;
    };
    const std::vector<Case> cases = {
        {"full stop left out", "see file:/tmp/notes.txt.", 10, "file:/tmp/notes.txt", {4, 23}},
        {"pointer left of the URL", "see file:/tmp/notes.txt.", 2, std::nullopt, {}},
        {"trailing comma left out", "at https://a.org/x, then", 5, "https://a.org/x", {3, 18}},
        {"relative path with a dot", "edit src/main.cpp now", 7, "src/main.cpp", {5, 17}},
        {"home path", "cd ~/work/app", 5, "~/work/app", {3, 13}},
        {"dollar directly before a path", "x$bin/tool.sh", 4, std::nullopt, {}},
        {"variable path", "run $bin/tool.sh", 6, "$bin/tool.sh", {4, 16}},
        {"bracketed ipv6 host", "http://[::1]:8080/x", 3, "http://[::1]:8080/x", {0, 19}},
        {"wide character second column",
         "\xe4\xb8\x96 ./a\xe4\xb8\x96.txt",
         7,
         "./a\xe4\xb8\x96.txt",
         {3, 12}},
        {"wide character first column",
         "\xe4\xb8\x96 ./a\xe4\xb8\x96.txt",
         6,
         "./a\xe4\xb8\x96.txt",
         {3, 12}},
    };
    for (const Case& c : cases) {
        Terminal terminal(nullptr, smallOptions(40, 5));
        terminal.feed(c.input);
        const std::optional<LinkMatch> match = implicitAt(terminal, c.col, 0);
        ASSERT_EQ(match.has_value(), c.text.has_value()) << c.name;
        if (match) {
            EXPECT_EQ(match->text, *c.text) << c.name;
            EXPECT_EQ(match->range, c.range) << c.name;
            EXPECT_FALSE(match->isExplicit) << c.name;
            EXPECT_EQ(match->rowRanges, rows({{0, c.range.start, c.range.end}})) << c.name;
        }
    }
}

TEST(TerminalLinksTest, SoftWrappedUrlIsFoundFromEitherRow) {
    Terminal terminal(nullptr, smallOptions(20, 5));
    terminal.feed("go https://example.com/path/to/page now");
    const std::string url = "https://example.com/path/to/page";
    for (const auto& [row, col, range] :
         std::vector<std::tuple<int, int, ColumnRange>>{{0, 5, {3, 20}}, {1, 4, {0, 15}}}) {
        const std::optional<LinkMatch> match = implicitAt(terminal, col, row);
        ASSERT_TRUE(match.has_value()) << row;
        EXPECT_EQ(match->text, url);
        EXPECT_EQ(match->row, row);
        EXPECT_EQ(match->range, range);
        EXPECT_EQ(match->rowRanges, rows({{0, 3, 20}, {1, 0, 15}}));
    }
}

TEST(TerminalLinksTest, RowsBrokenByTheProgramJoinOnlyNearTheRightEdge) {
    struct Case {
        const char* name;
        std::string input;
        int row;
        std::string text;
    };
    const std::string url = "https://example.com/" + std::string(200, 'x');
    const std::vector<Case> cases = {
        {"upper row ends at column 79, lower row", brokenUrl(80), 1, url.substr(0, 120)},
        {"upper row ends at column 79, upper row", brokenUrl(80), 0, url.substr(0, 120)},
        {"upper row ends at column 60, upper row", brokenUrl(61), 0, url.substr(0, 61)},
        {"upper row ends at column 60, lower row", brokenUrl(61), 1, ""},
        {"lower row opens with a parenthesis", brokenUrl(80).substr(0, 82) + "(y)", 1,
         url.substr(0, 80) + "(y)"},
        {"lower row opens with a guillemet", brokenUrl(80).substr(0, 82) + "\xc2\xabyy", 1, ""},
    };
    for (const Case& c : cases) {
        Terminal terminal(nullptr, smallOptions(80, 5));
        terminal.feed(c.input);
        const std::optional<LinkMatch> match = implicitAt(terminal, 1, c.row);
        EXPECT_EQ(match ? match->text : "", c.text) << c.name;
    }
    Terminal terminal(nullptr, smallOptions(80, 5));
    terminal.feed(brokenUrl(80));
    EXPECT_TRUE(terminal.canJoinImplicitRows(0, 1, terminal.buffer()));
    EXPECT_EQ(terminal.heuristicImplicitGroup(1, terminal.buffer()), (std::pair{0, 1}));
    EXPECT_EQ(implicitAt(terminal, 3, 0)->rowRanges, rows({{0, 0, 80}, {1, 0, 40}}));
}

TEST(TerminalLinksTest, PathologicalTextRunsOutOfTimeInsteadOfHanging) {
    Terminal hex(nullptr, smallOptions(100, 3));
    hex.feed("http://[" + std::string(60, 'a') + "z");
    EXPECT_FALSE(implicitAt(hex, 3, 0).has_value());

    Terminal slashes(nullptr, smallOptions(200, 200));
    std::string line;
    for (int i = 0; i < 16000; ++i) {
        line += "a/";
    }
    slashes.feed(line);
    // Returns promptly, link or not: the logical line is capped and each search time-limited.
    const std::optional<LinkMatch> match = implicitAt(slashes, 5, 100);
    EXPECT_TRUE(!match || match->text.size() < line.size());
}

TEST(TerminalLinksTest, ExplicitLinksSpanTheirMarkedRun) {
    Terminal terminal(nullptr, smallOptions(20, 3));
    terminal.feed("0123\x1b]8;id=x;https://a.org/p\x1b\\45678\x1b]8;;\x1b\\");
    const std::optional<LinkMatch> match = terminal.explicitLinkMatch({6, 0}, terminal.buffer());
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->text, "https://a.org/p");
    EXPECT_EQ(match->range, (ColumnRange{4, 10}));
    EXPECT_TRUE(match->isExplicit);
    EXPECT_EQ(match->rowRanges, rows({{0, 4, 10}}));
    EXPECT_FALSE(terminal.explicitLinkMatch({2, 0}, terminal.buffer()).has_value());

    // A stored text without ";" is no link.
    const auto atom = TinyAtom::lookup("no-separator");
    ASSERT_TRUE(atom.has_value());
    BufferLine& line = *terminal.buffer().lines()[1];
    CharData cell = line[0];
    cell.setPayload(*atom);
    line.set(0, cell);
    EXPECT_TRUE(terminal.payloadCode({0, 1}, terminal.buffer()).has_value());
    EXPECT_FALSE(terminal.explicitLinkMatch({0, 1}, terminal.buffer()).has_value());
    TinyAtom::release(atom->code);
}

TEST(TerminalLinksTest, LookupByLocationAndMode) {
    Terminal terminal(nullptr, smallOptions(30, 3));
    terminal.feed("see https://plain.org/x");
    EXPECT_EQ(terminal.link(Location::screen({6, 0}), Mode::explicitOnly), std::nullopt);
    EXPECT_EQ(terminal.link(Location::screen({6, 0}), Mode::explicitAndImplicit),
              "https://plain.org/x");
    EXPECT_EQ(terminal.link(Location::buffer({99, -5}), Mode::explicitAndImplicit), std::nullopt);

    Terminal scrolled(nullptr, smallOptions(30, 3));
    for (int i = 0; i < 120; ++i) {
        scrolled.feed(i == 100 ? "see ./line/hundred.txt\r\n" : "plain\r\n");
    }
    scrolled.buffer().setYDisp(100);
    EXPECT_EQ(scrolled.link(Location::screen({6, 0}), Mode::explicitAndImplicit),
              "./line/hundred.txt");
    EXPECT_EQ(scrolled.resolveLinkLocation(Location::screen({500, 0}), scrolled.buffer()),
              (Position{29, 100}));
}

TEST(TerminalLinksTest, EmptyBufferHasNoLinks) {
    Terminal terminal(nullptr, smallOptions(30, 3));
    EXPECT_EQ(terminal.link(Location::screen({0, 0}), Mode::explicitAndImplicit), std::nullopt);
    EXPECT_FALSE(implicitAt(terminal, 0, 0).has_value());
    EXPECT_FALSE(terminal.buildImplicitLineMap({0, 0}, terminal.buffer()).has_value());
    EXPECT_FALSE(terminal.linkRowEdgeInfo(0, terminal.buffer()).has_value());
}
