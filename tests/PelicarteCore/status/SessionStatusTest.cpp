/*
 * Pins how terminal text is turned into an agent state. The detect tests give whole screens, taken
 * from fixture files or written out here, together with what is known besides the text: whether an
 * agent was ever seen, the command in front, whether its process lives and whether the draft is
 * greyed out. The other tests pin the helpers one at a time: stripping escapes and borders,
 * choosing the recent lines, telling decoration and shell noise from content, naming the CLI, and
 * debouncing the liveness samples.
 */
#include "PelicarteCore/status/SessionStatus.h"
#include "PelicarteCore/status/ComposerChecks.h"

#include "StatusFixtures.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::SessionStatus;
using pelicarte::test::paneFixture;

namespace {

// One fixture and what is known about its session. The fixture is a base name to which ".txt" or
// ".ansi" is added, and an empty expected state means that detect must give no verdict.
struct ScreenCase {
    const char* fixture;
    std::optional<QString> command;
    bool everSeenAgent;
    std::optional<AwaitingState> expected;
};

// States are compared by name so that a failure prints a readable word, with "none" for no
// verdict.
std::string describe(std::optional<AwaitingState> state) {
    return state ? rawValue(*state).toStdString() : "none";
}

} // namespace

// Captured and hand-drawn agent screens, each classified from its plain capture and from its
// capture with escapes kept; the greyed-out flag comes from the escaped capture, as the sampler
// computes it.
TEST(SessionStatusDetect, AgentScreens) {
    const QString claude = QStringLiteral("claude");
    const QString codex = QStringLiteral("codex");
    const QString gemini = QStringLiteral("gemini");
    const QString qwen = QStringLiteral("qwen");
    const QString grok = QStringLiteral("grok");
    // Some fixtures appear twice to show that the text alone does not decide. The same exited or
    // login screen is shellAfterAgent when an agent was seen before and nothing when none was. The
    // last row goes the other way: a screen can ask for a decision although no agent was ever seen
    // and no command is known.
    const ScreenCase cases[] = {
        {"claude-ready-empty", claude, true, AwaitingState::agentReady},
        {"claude-ready-after-turn", claude, true, AwaitingState::agentReady},
        {"claude-typing", claude, true, AwaitingState::agentReadyUserTyping},
        {"claude-busy", claude, true, AwaitingState::agentBusy},
        {"claude-permission", claude, true, AwaitingState::agentAwaitingDecision},
        {"claude-after-pick", claude, true, AwaitingState::agentReady},
        {"claude-exited", std::nullopt, true, AwaitingState::shellAfterAgent},
        {"claude-exited", std::nullopt, false, std::nullopt},
        {"codex-ready-ghost", codex, true, AwaitingState::agentReady},
        {"codex-fresh-wide", codex, true, AwaitingState::agentReady},
        {"codex-ready-after-turn", codex, true, AwaitingState::agentReady},
        {"codex-typing", codex, true, AwaitingState::agentReadyUserTyping},
        {"codex-busy", codex, true, AwaitingState::agentBusy},
        {"codex-permission", codex, true, AwaitingState::agentAwaitingDecision},
        {"codex-after-pick", codex, true, AwaitingState::agentReady},
        {"codex-exited", std::nullopt, true, AwaitingState::shellAfterAgent},
        {"codex-exited", std::nullopt, false, std::nullopt},
        {"gemini-busy", gemini, true, AwaitingState::agentBusy},
        {"gemini-typing", gemini, true, AwaitingState::agentReadyUserTyping},
        {"gemini-permission", gemini, true, AwaitingState::agentAwaitingDecision},
        {"qwen-busy", qwen, true, AwaitingState::agentBusy},
        {"qwen-ready", qwen, true, AwaitingState::agentReady},
        {"qwen-rate-limit", qwen, true, AwaitingState::agentAwaitingDecision},
        {"grok-busy", grok, true, AwaitingState::agentBusy},
        {"grok-ready", grok, true, AwaitingState::agentReady},
        {"grok-typing", grok, true, AwaitingState::agentReadyUserTyping},
        {"shell-login", std::nullopt, false, std::nullopt},
        {"shell-login", std::nullopt, true, AwaitingState::shellAfterAgent},
        {"ssh-closed", std::nullopt, false, std::nullopt},
        {"ssh-closed", std::nullopt, true, AwaitingState::shellAfterAgent},
        {"build-output", std::nullopt, false, AwaitingState::agentAwaitingDecision},
    };
    for (const ScreenCase& c : cases) {
        const QString name = QString::fromUtf8(c.fixture);
        const QString escaped = paneFixture(name + QStringLiteral(".ansi"));
        // The flag is computed once and passed with both captures, since the plain one has lost
        // the escapes that carry the dimming.
        const bool ghost = inputDraftIsDimGhost(escaped);
        for (const QString& tail : {paneFixture(name + QStringLiteral(".txt")), escaped}) {
            // Designated initializers have to follow the order in which the fields are declared,
            // and a field left out takes its default, as agentProcessAlive does here.
            const auto state = detect({.scrollbackTail = tail,
                                       .hasEverSeenAgent = c.everSeenAgent,
                                       .inputDraftIsDimGhost = ghost,
                                       .currentCommand = c.command});
            EXPECT_EQ(describe(state), describe(c.expected))
                << c.fixture << (tail == escaped ? " (escaped)" : " (plain)")
                << " ever seen: " << c.everSeenAgent;
        }
    }
}

// A screen drawn at the top of a tall pane (98 rows, before the agent redraws at the new size)
// is read from its text, not from the blank rows below it.
TEST(SessionStatusDetect, ScreensDrawnAtTheTopOfATallPane) {
    const QString claude = QStringLiteral("claude");
    const ScreenCase cases[] = {
        {"claude-permission", claude, true, AwaitingState::agentAwaitingDecision},
        {"codex-permission", QStringLiteral("codex"), true, AwaitingState::agentAwaitingDecision},
        {"claude-busy", claude, true, AwaitingState::agentBusy},
        {"shell-login", std::nullopt, true, AwaitingState::shellAfterAgent},
    };
    for (const ScreenCase& c : cases) {
        const QString name = QString::fromUtf8(c.fixture);
        for (const QString& suffix : {QStringLiteral(".txt"), QStringLiteral(".ansi")}) {
            // 58 line breaks are more than the forty lines that recentClassificationLines keeps.
            // If the blank rows were counted, the window would hold nothing of the screen.
            const QString tail = paneFixture(name + suffix) + QString(58, u'\n');
            const auto state = detect({.scrollbackTail = tail,
                                       .hasEverSeenAgent = c.everSeenAgent,
                                       .currentCommand = c.command});
            EXPECT_EQ(describe(state), describe(c.expected)) << c.fixture << suffix.toStdString();
        }
    }
}

TEST(SessionStatusDetect, SmallScreens) {
    // A busy marker, an empty agent prompt and a shell prompt, from top to bottom. The shell
    // prompt at the bottom cancels the marker above it, but the idle glyph still counts, so the
    // expected verdict is ready and not busy.
    const QString busyAbove =
        QStringLiteral("● Running tests… (esc to interrupt)\n❯ \ndev@box:~/src$");
    // The spinner alone makes this busy, with no command known and no agent seen before, and the
    // blank rows below it do not hide it.
    const QString braille = QStringLiteral("output line\n⠙ compiling\n\n");
    struct Case {
        QString tail;
        bool everSeen;
        // Empty means that it is not known whether the process lives, which is different from
        // false, known to be dead.
        std::optional<bool> alive;
        std::optional<QString> command;
        std::optional<AwaitingState> expected;
    };
    // An empty screen is shellAfterAgent only when an agent was seen and its process is known to
    // be dead; either fact alone gives no verdict. A closed connection is judged in a similar way:
    // with no agent seen before, it needs an old agent prompt above it to count as the end of one.
    const Case cases[] = {
        {QString(), false, std::nullopt, std::nullopt, std::nullopt},
        {QString(), true, std::nullopt, std::nullopt, std::nullopt},
        {QString(), true, false, std::nullopt, AwaitingState::shellAfterAgent},
        {QString(), false, false, std::nullopt, std::nullopt},
        // Busy markers and prompts above a shell prompt count for nothing; an idle glyph does.
        {busyAbove, true, std::nullopt, QStringLiteral("claude"), AwaitingState::agentReady},
        {QStringLiteral("Do you want to continue? [y/n]\ndev@box:~$"), false, std::nullopt,
         std::nullopt, std::nullopt},
        {braille, false, std::nullopt, std::nullopt, AwaitingState::agentBusy},
        // A lone ">" is no shell prompt: Gemini's idle line, a shell sign after Claude.
        {QStringLiteral("✦ Done.\n\n>"), true, std::nullopt, QStringLiteral("gemini"),
         AwaitingState::agentReady},
        {QStringLiteral("✦ Done.\n\n>"), true, std::nullopt, QStringLiteral("claude"),
         AwaitingState::shellAfterAgent},
        {QStringLiteral("Connection to devbox closed.\nremote output"), false, std::nullopt,
         std::nullopt, std::nullopt},
        {QStringLiteral("❯ old prompt\nConnection to devbox closed.\nremote output"), false,
         std::nullopt, std::nullopt, AwaitingState::shellAfterAgent},
        {QStringLiteral("│ ❯ draft words │\n? for shortcuts"), false, std::nullopt,
         QStringLiteral("claude"), AwaitingState::agentReadyUserTyping},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(detect({.scrollbackTail = c.tail,
                                   .hasEverSeenAgent = c.everSeen,
                                   .currentCommand = c.command,
                                   .agentProcessAlive = c.alive})),
                  describe(c.expected))
            << c.tail.toStdString();
    }
}

TEST(SessionStatusDetect, ClaudeInputLineVerdicts) {
    // One real screen is used for all rows and only its input line is replaced, so a different
    // verdict can come only from that line or from the ghost flag.
    const QString screen = paneFixture(QStringLiteral("claude-ready-after-turn.txt"));
    const QString claude = QStringLiteral("claude");
    struct Case {
        QString inputLine;
        // True when the text after the glyph is a dimmed suggestion and not something the user
        // typed.
        bool ghost;
        AwaitingState expected;
    };
    // The same words are a draft or an empty composer depending on the flag alone, and the form
    // inside a box border must give the same verdict as the bare one.
    const Case cases[] = {
        {QStringLiteral("❯"), false, AwaitingState::agentReady},
        {QStringLiteral("❯ add a test for the lexer"), false, AwaitingState::agentReadyUserTyping},
        {QStringLiteral("❯ add a test for the lexer"), true, AwaitingState::agentReady},
        {QStringLiteral("│ ❯ │"), false, AwaitingState::agentReady},
        {QStringLiteral("│ ❯ add a test for the lexer │"), false,
         AwaitingState::agentReadyUserTyping},
        {QStringLiteral("│ ❯ add a test for the lexer │"), true, AwaitingState::agentReady},
    };
    for (const Case& c : cases) {
        QStringList lines = screen.split(u'\n');
        // The composer is the bottom-most line that begins with the glyph.
        const auto input = std::find_if(lines.rbegin(), lines.rend(),
                                        [](const QString& l) { return l.startsWith(u'❯'); });
        // This has to be an ASSERT: without a matching line the iterator is rend(), and writing
        // through it below would be undefined.
        ASSERT_NE(input, lines.rend());
        *input = c.inputLine;
        EXPECT_EQ(describe(detect({.scrollbackTail = lines.join(u'\n'),
                                   .hasEverSeenAgent = true,
                                   .inputDraftIsDimGhost = c.ghost,
                                   .currentCommand = claude,
                                   .agentProcessAlive = true})),
                  describe(c.expected))
            << c.inputLine.toStdString() << " ghost " << c.ghost;
    }
}

TEST(SessionStatusDetect, TmuxStatusBarNeverChangesTheVerdict) {
    const QString bar =
        QStringLiteral("[work] 0:claude* 1:bash-          \"devbox\" 14:32 16-Dec-26");
    // The bar is added with no line break of its own, so it forms a separate row only where the
    // fixture ends in one.
    for (const char* name : {"claude-typing", "claude-busy", "codex-permission", "grok-ready"}) {
        const QString tail = paneFixture(QString::fromUtf8(name) + QStringLiteral(".txt"));
        // The two verdicts are compared with each other and not with a fixed state. No command is
        // passed, so the agent has to be recognised without its name.
        EXPECT_EQ(
            describe(detect({.scrollbackTail = tail + bar,
                             .hasEverSeenAgent = true,
                             .agentProcessAlive = true})),
            describe(detect(
                {.scrollbackTail = tail, .hasEverSeenAgent = true, .agentProcessAlive = true})))
            << name;
    }
    EXPECT_TRUE(isTmuxStatusBar(bar));
    // Close to a status bar but not one: the date is only a month, and a single space stands
    // before the quoted name. Text that merely resembles a bar must not be dropped from the
    // screen.
    EXPECT_FALSE(isTmuxStatusBar(QStringLiteral("[work] 0:claude* 1:bash- \"devbox\" 14:32 Dec")));
}

TEST(SessionStatusText, EscapeStripping) {
    const QString esc = QStringLiteral("\x1b");
    struct Case {
        QString raw;
        QString stripped;
    };
    // A title sequence may end in BEL or in ESC and a backslash. After ESC and "(" only those two
    // characters go, so the "B" stays in the text. A sequence cut off by the end of the text is
    // removed up to that end. The "b" after \x07 is a literal of its own because a hex escape
    // takes every hex digit that follows, and "\x07b" would be one character.
    const Case cases[] = {
        {esc + "[1;32mready" + esc + "[0m", QStringLiteral("ready")},
        {QStringLiteral("a") + esc + "]0;build: parser\x07" + "b", QStringLiteral("ab")},
        {QStringLiteral("a") + esc + "]2;title" + esc + "\\b", QStringLiteral("ab")},
        {esc + "(B" + "text", QStringLiteral("Btext")},
        {QStringLiteral("line\r\n") + esc, QStringLiteral("line\r\n")},
        {QStringLiteral("cut ") + esc + "[38;5;2", QStringLiteral("cut ")},
        {QStringLiteral("cut ") + esc + "]0;never ends", QStringLiteral("cut ")},
        {QStringLiteral("❯ é 😀") + esc + "[7m " + esc + "[0m", QStringLiteral("❯ é 😀 ")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stripANSI(c.raw), c.stripped) << c.raw.toStdString();

    // Real captures with escapes strip to what tmux prints without them, up to trailing blanks.
    for (const char* name : {"claude-permission", "codex-ready-ghost"}) {
        const QString plain = paneFixture(QString::fromUtf8(name) + QStringLiteral(".txt"));
        const QString escaped = paneFixture(QString::fromUtf8(name) + QStringLiteral(".ansi"));
        // Both sides go through the line selection, which trims each line, so padding that only
        // one capture kept makes no difference.
        EXPECT_EQ(recentClassificationLines(escaped), recentClassificationLines(plain)) << name;
    }
}

TEST(SessionStatusText, LineRules) {
    // Blanks outside the border go as well as those between the border and the text.
    EXPECT_EQ(stripBoxBorder(QStringLiteral("  │ ❯ hello │  ")), QStringLiteral("❯ hello"));
    // Only the outer pair is removed; the ASCII bars inside stay as content.
    EXPECT_EQ(stripBoxBorder(QStringLiteral("║|x|║")), QStringLiteral("|x|"));

    for (const char* chrome : {"", "❯", "›", "──────", "═ ═ ═", "  ⏵⏵ bypass permissions on",
                               "Press Ctrl+C again to exit", "- - -"})
        EXPECT_TRUE(looksLikeChrome(QString::fromUtf8(chrome))) << chrome;
    // Near misses of the decoration above: a glyph followed by text is a draft, and dashes
    // followed by a path are a diff header, while "- - -" alone is a rule.
    for (const char* content : {"● Done.", "❯ hi", "--- a/file"})
        EXPECT_FALSE(looksLikeChrome(QString::fromUtf8(content))) << content;

    for (const char* noise :
         {"$", "%", "logout", "Last login: Tue Dec 15", "Password:", "dev@box:~/src$", "~ %",
          "bash-5.2$", "sh-5.1#", "zsh>", "Connection to box closed."})
        EXPECT_TRUE(isBareShellOrLoginNoise(QString::fromUtf8(noise))) << noise;
    // Each of these holds a shell sign or a prompt glyph and is still not noise. A sign at the end
    // of a line is not enough: "bash-5.2$" is a prompt, but "x1y$" and "price: 5$" are not.
    for (const char* other : {"100%", "price: 5$", "❯", "a > b", "x1y$"})
        EXPECT_FALSE(isBareShellOrLoginNoise(QString::fromUtf8(other))) << other;
}

TEST(SessionStatusText, RecentLinesKeepTheLastFortyWithoutStatusBars) {
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines.append(QStringLiteral("  line %1\t").arg(i));
    lines.insert(55, QStringLiteral("[main] 0:vim* 1:zsh-  \"host\" 09:05 01-Jan-27"));
    const QStringList recent = recentClassificationLines(lines.join(u'\n'));
    ASSERT_EQ(recent.size(), 40);
    EXPECT_EQ(recent.first(), QStringLiteral("line 20"));
    EXPECT_EQ(recent.last(), QStringLiteral("line 59"));
    EXPECT_EQ(recentClassificationLines(QStringLiteral("a\n")), QStringList({"a"}));
    // Blank rows below the last text are dropped before the forty are counted.
    const QStringList tall = recentClassificationLines(lines.join(u'\n') + QString(58, u'\n'));
    ASSERT_EQ(tall.size(), 40);
    EXPECT_EQ(tall.first(), QStringLiteral("line 20"));
    EXPECT_EQ(tall.last(), QStringLiteral("line 59"));
    // Blank rows between texts are kept as empty strings, so distances on the screen survive; only
    // those after the last text are dropped.
    EXPECT_EQ(recentClassificationLines(QStringLiteral("a\n\n  \nb\n \n")),
              QStringList({"a", "", "", "b"}));
}

TEST(SessionStatusIdentify, BannersDecideTheKind) {
    struct Case {
        QString tail;
        CLIKind expected;
    };
    // Where two names appear, position does not decide: Claude wins although it comes second, and
    // Qwen wins although it comes first. A name inside colour escapes is found as well.
    const Case cases[] = {
        {QStringLiteral("Gemini CLI\n✻ Welcome to Claude Code!"), CLIKind::claude},
        {QStringLiteral(">_ OpenAI Codex (v0.177.3)"), CLIKind::codex},
        {QStringLiteral("\x1b[1mQwen Code\x1b[0m and Gemini CLI"), CLIKind::qwen},
        {QStringLiteral("Antigravity CLI"), CLIKind::gemini},
        {QStringLiteral("  Welcome to Grok Code"), CLIKind::grok},
        {QStringLiteral("dev@box:~$"), CLIKind::unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(identifyCLI(c.tail), c.expected) << c.tail.toStdString();
    EXPECT_EQ(identifyCLI(paneFixture(QStringLiteral("codex-busy.ansi"))), CLIKind::codex);
}

TEST(SessionStatusIdentify, RawValues) {
    EXPECT_EQ(rawValue(CLIKind::qwen), QStringLiteral("qwen"));
    EXPECT_EQ(cliKindFromRawValue(u"grok"), CLIKind::grok);
    // The match is exact, case included, and an unknown value gives nothing instead of
    // CLIKind::unknown.
    EXPECT_EQ(cliKindFromRawValue(u"Grok"), std::nullopt);
    EXPECT_EQ(rawValue(AwaitingState::agentReadyUserTyping),
              QStringLiteral("agentReadyUserTyping"));
    EXPECT_EQ(awaitingStateFromRawValue(u"shellAfterAgent"), AwaitingState::shellAfterAgent);
}

TEST(SessionStatusLiveness, DebounceNeedsTwoDeadSamples) {
    struct Case {
        std::optional<bool> current;
        int prior;
        AliveDebounce expected;
    };
    // The count of dead samples in a row is passed in and comes back updated. The first dead
    // sample gives no answer and a count of 1, the second gives false and 2, and the count then
    // stays at 2. A live sample resets it to 0, and so does an unknown one, so the two dead
    // samples have to follow each other directly.
    const Case cases[] = {
        {false, 0, {std::nullopt, 1}},
        {false, 1, {false, 2}},
        {false, 2, {false, 2}},
        {true, 2, {true, 0}},
        {std::nullopt, 1, {std::nullopt, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(debounceAgentAlive(c.current, c.prior), c.expected) << c.prior;
}

TEST(SessionStatusTraces, MarkersInRawOrStrippedText) {
    EXPECT_TRUE(
        scrollbackContainsAgentTraces(QStringLiteral("\x1b[2mRunning kq in tmux session x")));
    EXPECT_TRUE(scrollbackContainsAgentTraces(QStringLiteral("kctmux: session not found")));
    EXPECT_FALSE(scrollbackContainsAgentTraces(QStringLiteral("dev@box:~$ ls\nMakefile")));
    // A marker broken by a colour change is still found once escapes are gone.
    EXPECT_TRUE(scrollbackContainsAgentTraces(QStringLiteral("OpenAI \x1b[1mCodex")));
    // This variant expects text whose escapes are already gone and does not strip them itself, so
    // the broken marker is missed.
    EXPECT_FALSE(strippedTextContainsAgentTraces(QStringLiteral("OpenAI \x1b[1mCodex")));
}

// A fresh Codex screen in the compact layout, where the logo drawn in Braille sits right above
// the composer, within the window the spinner check reads (codex-fresh-wide is a real capture).
TEST(SessionStatusDetect, BrailleArtIsNoSpinnerButASpinnerBesideItStillIs) {
    const QString logo = QStringLiteral("  ⠀⠀⠀⠀⠀⠀⠀⠀⣀⣤⣴⣶⣶⣶⣦⣤⣀⠀⠀⠀⠀⠀⠀⠀⠀\n"
                                        "  ⠀⠀⠀⠀⠀⣠⣾⣿⠿⠛⠉⠉⠉⠉⠛⠿⣿⣷⣄⠀⠀⠀⠀⠀\n"
                                        "  ⠀⠀⠀⢀⣾⡿⠋⠀⠀⣠⣶⣶⣶⣄⠀⠀⠙⢿⣷⡀⠀⠀⠀\n"
                                        "  ⠀⠀⠀⣾⡟⠀⠀⠀⣾⡿⠁⠀⠈⢿⣷⠀⠀⠀⢻⣷⠀⠀⠀\n"
                                        "  ⠀⠀⠀⢿⣧⠀⠀⠀⠻⣿⣦⣤⣴⣿⠟⠀⠀⠀⣼⡿⠀⠀⠀\n"
                                        "  ⠀⠀⠀⠈⢿⣷⣄⠀⠀⠈⠛⠛⠛⠁⠀⠀⣠⣾⡿⠁⠀⠀⠀\n"
                                        "  ⠀⠀⠀⠀⠀⠙⠿⣿⣶⣤⣤⣤⣤⣶⣿⠿⠋⠀⠀⠀⠀⠀\n"
                                        "     ⠈        ⠁\n");
    // The header names Codex, and its box lies above the logo, so the logo is what ends up next to
    // the composer.
    const QString header = QStringLiteral("╭──────────────────────────────────────────────╮\n"
                                          "│ >_ OpenAI Codex (v0.46.0)                    │\n"
                                          "│                                              │\n"
                                          "│ model:     gpt-5-codex   /model to change    │\n"
                                          "│ directory: ~/src/app                         │\n"
                                          "╰──────────────────────────────────────────────╯\n\n");
    const QString composer = QStringLiteral(
        "\n› Ask Codex to do anything\n\n  ⏎ send   ⇧⏎ newline   ⌃T transcript   ⌃C quit\n");
    // The agent is known, in front and alive in both calls, which leaves the Braille as the only
    // difference between them.
    const auto state = [](const QString& tail) {
        return detect({.scrollbackTail = tail,
                       .hasEverSeenAgent = true,
                       .currentCommand = QStringLiteral("codex"),
                       .agentProcessAlive = true});
    };
    // Only busy is ruled out here; which other state the screen gets is left open.
    EXPECT_NE(state(header + logo + composer), AwaitingState::agentBusy);
    // The spinner row sits directly under the logo, so the art must not switch off the check for
    // all Braille near it. What sets the row apart is a short run of cells followed by words.
    EXPECT_EQ(state(header + logo + QStringLiteral("⠙⠹ Reading files\n") + composer),
              AwaitingState::agentBusy);
}
