/*
 * Feeds terminal text to the functions that summarise a pane: a signature that ignores the clock,
 * a headline and quote, a count of running subagents, a test for a shell with nothing in it, and
 * detection of tmux status bars inside the text. Inputs are captured screens from paneFixture or
 * short literals written for one edge. Expected values are exact, so a change in trimming, limits
 * or line filtering shows up here.
 */
#include "PelicarteCore/status/ActivityLines.h"

#include "StatusFixtures.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::SessionStatus;
using pelicarte::test::paneFixture;

TEST(ActivityLines, SignatureIgnoresTheStatusBarClock) {
    const QString screen = paneFixture(QStringLiteral("claude-busy.ansi"));
    const QString at1432 =
        QStringLiteral("\n[work] 0:claude* 1:bash-   \"devbox\" 14:32 16-Dec-26");
    const QString at1433 =
        QStringLiteral("\n[work] 0:claude* 1:bash-   \"devbox\" 14:33 16-Dec-26");
    // Only the minute differs, 14:32 against 14:33, so an idle pane keeps its signature as time
    // passes. The next check guards the opposite error, a signature that misses real output.
    EXPECT_EQ(stableOutputSignature(screen + at1432), stableOutputSignature(screen + at1433));
    EXPECT_NE(stableOutputSignature(screen),
              stableOutputSignature(screen + QStringLiteral("\nmore")));
}

TEST(ActivityLines, HeadlineAndQuoteSkipChrome) {
    const QString screen = paneFixture(QStringLiteral("claude-ready-after-turn.ansi"));
    // The headline is the last line of the quote below, which also keeps the text above it with
    // its line break.
    EXPECT_EQ(activityHeadline(screen, 120), QStringLiteral("✻ Cooked for 26s · done 8:51 PM"));
    EXPECT_EQ(recentActivityQuote(screen),
              QStringLiteral("● I am reading through the whole module now to find every caller of "
                             "the tokenizer before I change\nthe loop bounds, this takes a while.\n"
                             "✻ Cooked for 26s · done 8:51 PM"));

    const QString long130 = QStringLiteral("é").repeated(130);
    // The ellipsis comes on top of the limit: 130 characters become 120 plus one.
    EXPECT_EQ(activityHeadline(long130, 120), QStringLiteral("é").repeated(120) + u'…');
    // Each letter here is two UTF-16 units, e and a combining accent. The limit counts them as
    // one, so 121 letters are cut to 120, which is 240 units, and no accent is separated from its
    // base.
    const QString decomposed = QStringLiteral("e\u0301").repeated(121);
    EXPECT_EQ(activityHeadline(decomposed, 120), QStringLiteral("e\u0301").repeated(120) + u'…');
    const QString exact = QStringLiteral("x").repeated(120);
    EXPECT_EQ(activityHeadline(exact, 120), exact);
    EXPECT_EQ(recentActivityQuote(QStringLiteral("y").repeated(201)),
              QStringLiteral("y").repeated(200) + u'…');

    // A blank line, a rule, an empty prompt and a key hint are all chrome, so nothing is left and
    // the result is no value instead of an empty string.
    EXPECT_EQ(activityHeadline(
                  QStringLiteral("\n──────\n❯\n  ⏵⏵ (shift+tab to cycle)"), 120),
              std::nullopt);
    EXPECT_EQ(recentActivityQuote(QString()), std::nullopt);
}

TEST(ActivityLines, RunningSubagents) {
    struct Case {
        QString tail;
        int count;
    };
    // In the two bracketed forms the result equals total minus done, 3 - 1 = 2 and 4 - 1 = 3, so
    // open tasks count. In the planned form pending ones are taken off as well: 5 - 3 - 1 = 1.
    // Without a number, the singular "Running task" counts as one and the plural as none. Styling
    // sequences between the words do not hinder the match.
    const Case cases[] = {
        {QStringLiteral("  ⎿ 3 tasks (1 done, 2 in progress, 0 open)"), 2},
        {QStringLiteral("  ⎿ 4 Tasks (1 done, 3 OPEN)"), 3},
        {QStringLiteral("Planned 5 tasks\n...\n3 completed\n1 pending"), 1},
        // A total smaller than completed plus pending is passed over.
        {QStringLiteral("2 tasks\n3 completed\nRunning 4 subagents"), 4},
        {QStringLiteral("● Running 2 subagents…"), 2},
        {QStringLiteral("● Running 0 tasks\nRunning task"), 1},
        {QStringLiteral("Running tasks now"), 0},
        {QStringLiteral("\x1b[1mRunning\x1b[0m subagent"), 1},
        {paneFixture(QStringLiteral("claude-busy.ansi")), 0},
        {QString(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runningSubagentCount(c.tail), c.count) << c.tail.toStdString();
        EXPECT_EQ(paneHasRunningSubagents(c.tail), c.count > 0);
    }
    // Only the last 1,500 characters are read for the running count.
    EXPECT_EQ(runningSubagentCount(QStringLiteral("Running 3 tasks") + QString(1500, u'.')), 0);
}

TEST(ActivityLines, ContentlessShell) {
    struct Case {
        QString tail;
        bool contentless;
    };
    // Blank lines, login banners in either letter case, a bare prompt and a status bar do not
    // count as content. A typed command, its output or an agent's greeting does, even when a bare
    // prompt follows.
    const Case cases[] = {
        {QString(), true},
        {QStringLiteral("\n  \n\r\n"), true},
        {QStringLiteral("Last login: Tue Dec 15 09:12:44\r\nLAST LOGIN: again\ndev@box:~$ "), true},
        {QStringLiteral("Last login: Tue\ndev@box:~$\nWelcome to Claude Code"), false},
        {paneFixture(QStringLiteral("shell-login.ansi")), false},
        {QStringLiteral("dev@box:~$ ls\nMakefile\ndev@box:~$"), false},
        {QStringLiteral("dev@box:~$\n[w] 0:bash*  \"h\" 14:32 16-Dec-26"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isContentlessShell(c.tail), c.contentless) << c.tail.toStdString();
}

TEST(ActivityLines, NestedAndRepeatedStatusBars) {
    const QString bar = QStringLiteral("[work] 0:claude* 1:bash-   \"devbox\" %1 16-Dec-26");
    const QString once = QStringLiteral("output\n") + bar.arg(QStringLiteral("14:31"));
    EXPECT_TRUE(scrollbackLooksLikeWrappedSession(once));
    EXPECT_FALSE(duplicateStatusBarFinding(once));
    // Without a clock and date the line is not taken for a status bar.
    EXPECT_FALSE(scrollbackLooksLikeWrappedSession(QStringLiteral("[work] 0:claude* no clock")));

    // Three bars of one session with different clocks, mixed with other output and a single bar of
    // another session.
    const QString thrice = QStringList{bar.arg(QStringLiteral("14:31")), QStringLiteral("x"),
                                       bar.arg(QStringLiteral("14:32")),
                                       QStringLiteral("[ops] 0:htop*  \"db\" 9:02 16-Dec-26"),
                                       bar.arg(QStringLiteral("14:33"))}
                               .join(u'\n');
    const auto finding = duplicateStatusBarFinding(thrice);
    ASSERT_TRUE(finding);
    // The reported text ends before the clock, which lets the three bars compare equal, and its
    // runs of spaces are collapsed to one. The 3 is the number of work bars; the ops bar is not
    // among them.
    EXPECT_EQ(*finding, (DuplicateStatusBarFinding{
                            QStringLiteral("[work] 0:claude* 1:bash- \"devbox\""), 1, 3}));
    EXPECT_TRUE(scrollbackHasDuplicateStatusBar(thrice));

    // The session-and-window form at the start of a line.
    EXPECT_TRUE(isStatusBarLine(QStringLiteral("  [dev:0]* 12:01 3-Jan-27")));
}
