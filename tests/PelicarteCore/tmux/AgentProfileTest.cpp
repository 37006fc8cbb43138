/*
 * Checks how an agent is recognised from its command name, its process tree text or its screen
 * text, and what the preset profiles hold. identify() tries those three sources in that order,
 * moving on when one names no agent and ending at the unknown profile. processTreeTokens() shows
 * how command lines are cut into the lowercase words such matching needs. The last test pins the
 * preset tables, including the unknown profile's merged busy markers.
 */
#include "PelicarteCore/tmux/AgentProfile.h"

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

struct IdentifyCase {
    const char* name;
    std::optional<QString> command;
    // Empty braces in the table mean nullopt here; the last case passes a null QString instead,
    // and both must fall through to the screen text.
    std::optional<QString> tree;
    QString screen;
    AgentKind expected;
};

} // namespace

TEST(AgentProfile, IdentifyFollowsCommandThenTreeThenBanner) {
    const QString qwenScript =
        QStringLiteral("node /usr/lib/node_modules/@qwen-code/qwen-code/dist/cli.js");
    // Within a tree, claude and kc are weak evidence: "claude grok" gives grok and "kc --x codex"
    // gives codex, so claude wins only when no other agent is named. A command such as node or
    // bash names no agent and leaves the decision to the tree.
    const IdentifyCase cases[] = {
        {"trimmed command, any case", QStringLiteral(" Claude\n"), {}, {}, AgentKind::claude},
        {"antigravity command", QStringLiteral("agy"), {}, {}, AgentKind::gemini},
        {"command beats tree and banner", QStringLiteral("codex"), QStringLiteral("kq"),
         QStringLiteral("Welcome to Grok"), AgentKind::codex},
        {"node runs the qwen package", QStringLiteral("node"), qwenScript, {}, AgentKind::qwen},
        {"another agent beats kc",
         QStringLiteral("bash"),
         QStringLiteral("kc --x codex"),
         {},
         AgentKind::codex},
        {"claude after another agent in the walk",
         {},
         QStringLiteral("claude grok"),
         {},
         AgentKind::grok},
        {"only claude", {}, QStringLiteral("/usr/bin/claude --resume"), {}, AgentKind::claude},
        {"only kc", {}, QStringLiteral("bash -lc kc"), {}, AgentKind::claude},
        {"claude.js adds claude", {}, QStringLiteral("node claude.js"), {}, AgentKind::claude},
        {"dotted word adds no stem", {}, QStringLiteral("cat .claude"), {}, AgentKind::unknown},
        {"tree beats banner",
         {},
         QStringLiteral("kx"),
         QStringLiteral("Welcome to Claude Code"),
         AgentKind::codex},
        {"banner", {}, {}, QStringLiteral("...\nWelcome to Codex\n"), AgentKind::codex},
        {"qwen banner precedes gemini",
         {},
         {},
         QStringLiteral("Gemini CLI\nQwen Code"),
         AgentKind::qwen},
        {"banner is case-sensitive",
         {},
         {},
         QStringLiteral("welcome to codex"),
         AgentKind::unknown},
        {"shell with an empty tree", QStringLiteral("zsh"), QString(), QStringLiteral("$ ls"),
         AgentKind::unknown},
    };
    for (const IdentifyCase& c : cases) {
        // The case name is printed on failure, and the loop carries on to the remaining cases.
        EXPECT_EQ(AgentProfile::identify(c.command, c.tree, c.screen).kind, c.expected) << c.name;
    }
    const AgentProfile& none = AgentProfile::identify({}, {}, QStringLiteral("welcome to codex"));
    EXPECT_EQ(none, AgentProfile::unknown());
    EXPECT_EQ(none.displayName, "Agent");
    EXPECT_EQ(none.launcher, "kc");
    EXPECT_EQ(none.symbolName, "terminal");
}

TEST(AgentProfile, ProcessTreeTokensSplitAndAddStems) {
    // Quotes, brackets, slashes, backslashes, commas, colons and equals signs all split words.
    // Claude.EXE yields both claude.exe and the stem claude, while .hidden stays whole because
    // nothing precedes its dot.
    const QSet<QString> tokens = AgentProfile::processTreeTokens(
        QStringLiteral("node '/opt/Claude.EXE' x=[y]{z}(w),\"v\"\\u:t .hidden\r\n\tlast"));
    EXPECT_EQ(tokens, (QSet<QString>{"node", "opt", "claude.exe", "claude", "x", "y", "z", "w", "v",
                                     "u", "t", ".hidden", "last"}));
}

TEST(AgentProfile, PresetsAndTables) {
    EXPECT_EQ(AgentProfile::claude().resumeLauncher(), "kcr");
    EXPECT_EQ(AgentProfile::claude().promptGlyph, QString(QChar(0x276F)));
    EXPECT_EQ(AgentProfile::codex().renameCommand, QString("/rename"));
    EXPECT_FALSE(AgentProfile::codex().renameTakesInlineArgument);
    EXPECT_FALSE(AgentProfile::gemini().renameCommand);
    EXPECT_TRUE(AgentProfile::gemini().supportsExitCommand);
    EXPECT_EQ(AgentProfile::claude().busyMarkers.size(), 10);
    EXPECT_TRUE(AgentProfile::claude().busyMarkers.contains(
        QStringLiteral("tokens \u00B7 esc to interrupt")));

    QList<AgentKind> order;
    for (const AgentProfile& profile : AgentProfile::known())
        order.append(profile.kind);
    // Order matters in this list: qwen stands ahead of gemini, as in the banner case where both
    // texts appear. Claude comes first here even though it yields to other agents in a process
    // tree.
    EXPECT_EQ(order, (QList<AgentKind>{AgentKind::claude, AgentKind::codex, AgentKind::qwen,
                                       AgentKind::gemini, AgentKind::grok}));
    for (const AgentKind kind : allAgentKinds())
        EXPECT_EQ(AgentProfile::forKind(kind).kind, kind);

    // The unknown preset's busy markers are every other preset's, each once.
    const QList<QString>& busy = AgentProfile::unknown().busyMarkers;
    // A set drops duplicates, so equal sizes prove that no marker is repeated.
    EXPECT_EQ(QSet<QString>(busy.begin(), busy.end()).size(), busy.size());
    for (const AgentProfile& profile : AgentProfile::known()) {
        for (const QString& marker : profile.busyMarkers)
            EXPECT_TRUE(busy.contains(marker)) << marker.toStdString();
    }
    // The loop above proves only that no preset's marker is absent; this count also catches extra
    // ones, and it must change when a preset gains a marker that no other has.
    EXPECT_EQ(busy.size(), 18);
}
