/*
 * Checks how the tail of a pane is classified as waiting for the user, and which text is quoted
 * from it. awaitingPrompt returns a kind with an optional quote, or no value when nothing is being
 * asked; pickerFingerprint and pickRegistered then tell whether a menu that was on screen has been
 * answered. Much of the table is about near misses, where similar words must not count as a
 * prompt.
 */
#include "PelicarteCore/status/AwaitingPrompt.h"

#include "StatusFixtures.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::SessionStatus;
using pelicarte::test::paneFixture;

namespace {

// An empty composer drawn below a notice. The usage limit must still be found above it, and none
// of the box may end up in the quote.
const QString idleBox = QStringLiteral("\n────────\n❯ \n────────\n  ? for shortcuts");

// Yields exactly the given number of lines with no trailing newline, so line distances in the
// tests can be counted.
QString withFiller(int lines) {
    QStringList filler;
    for (int i = 0; i < lines; ++i)
        filler.append(QStringLiteral("  output %1").arg(i));
    return filler.join(u'\n');
}

} // namespace

TEST(AwaitingPrompt, KindsAndQuotes) {
    using K = WaitingPromptKind;
    struct Case {
        QString tail;
        std::optional<AwaitingPrompt> expected;
    };
    const QString notice =
        QStringLiteral("⎿ You've hit your usage limit · resets 9pm (Europe/Berlin)");
    // Menu quotes lose box borders, the selection glyph and blank lines between options. A
    // question directly above the options is quoted, but one cut off by a rule is not, and neither
    // is the key hint below. Where the choices share one row, the question alone is quoted. A
    // [y/n] question followed by a shell prompt is no longer pending, and wording such as "Are you
    // sure" without a question mark does not count.
    const Case cases[] = {
        {QStringLiteral("● Reading files\n") + notice + idleBox,
         AwaitingPrompt{K::rateLimit, notice}},
        {QStringLiteral("✕ [API Error: 429 TOO MANY REQUESTS: slow down]\nlater line"),
         AwaitingPrompt{K::rateLimit,
                        QStringLiteral("✕ [API Error: 429 TOO MANY REQUESTS: slow down]")}},
        // Without case, as a letter folds: the long s is an s.
        {QStringLiteral("Monthly U\u017FAGE LIMIT reached"),
         AwaitingPrompt{K::rateLimit, QStringLiteral("Monthly U\u017FAGE LIMIT reached")}},
        {QStringLiteral("    2.40s  compile\n(END)"),
         AwaitingPrompt{K::pressAnyKey, QStringLiteral("(END)")}},
        {QStringLiteral("Edit file?\n──────\n│ ❯ 1. Yes │\n│   2. No │\n\n  3. Never"),
         AwaitingPrompt{K::toolPermission, QStringLiteral("1. Yes\n2. No\n3. Never")}},
        {QStringLiteral(
             "Do you want to make this edit to lexer.cpp?\n❯ 1. Yes\n  2. No\nesc to cancel"),
         AwaitingPrompt{
             K::toolPermission,
             QStringLiteral("Do you want to make this edit to lexer.cpp?\n1. Yes\n2. No")}},
        {QStringLiteral("│ Apply this change? │\n│ › Yes   No │"),
         AwaitingPrompt{K::toolPermission, QStringLiteral("Apply this change?")}},
        {QStringLiteral("Allow Codex to run `make`?\n\n\n"),
         AwaitingPrompt{K::toolPermission, QStringLiteral("Allow Codex to run `make`?")}},
        {QStringLiteral("Overwrite config? [Y/n]\n"),
         AwaitingPrompt{K::yesNo, QStringLiteral("Overwrite config? [Y/n]")}},
        {QStringLiteral("  Do you want to push to origin?\n\n"),
         AwaitingPrompt{K::yesNo, QStringLiteral("Do you want to push to origin?")}},
        // The question mark must end the line itself, borders included.
        {QStringLiteral("│ Do you want to push to origin? │"), std::nullopt},
        // A question three non-empty lines up is out of reach.
        {QStringLiteral("Do you want to push to origin?\na\nb\nc"), std::nullopt},
        {QStringLiteral("Are you sure about this design.\n"), std::nullopt},
        {QStringLiteral("Overwrite config? [y/n]\ndev@box:~/src$"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(awaitingPrompt(c.tail), c.expected) << c.tail.toStdString();
}

TEST(AwaitingPrompt, MenuMustStartWithinTheLastTwentyLines) {
    const QString menu = QStringLiteral("Pick one\n❯ 1. Alpha\n  2. Beta\n");
    // Three menu lines and 17 of filler make 20, so the whole menu is within reach. With 19 the
    // selected option is the 21st line from the end, and the remaining "2. Beta" is not enough to
    // make a menu.
    EXPECT_TRUE(awaitingPrompt(menu + withFiller(17)));
    EXPECT_FALSE(awaitingPrompt(menu + withFiller(19)));
}

TEST(AwaitingPrompt, QuoteStopsAtSixParts) {
    QStringList lines{QStringLiteral("Choose a model")};
    // The first arg() fills the glyph and the second fills both places marked %2, giving "❯ 1.
    // Model 1" and so on. Nine lines in all, more than the quote may hold.
    for (int i = 1; i <= 8; ++i)
        lines.append(QStringLiteral("%1 %2. Model %2").arg(i == 1 ? "❯" : " ").arg(i));
    const auto prompt = awaitingPrompt(lines.join(u'\n'));
    // Both levels are optional, and the next line dereferences both.
    ASSERT_TRUE(prompt && prompt->quote);
    EXPECT_EQ(prompt->quote->split(u'\n').size(), 6);
    // An index beyond the nine lines gives no quote instead of reading out of range.
    EXPECT_EQ(pickerQuote(lines, 99), std::nullopt);
}

TEST(AwaitingPrompt, CapturedMenus) {
    const auto claude = awaitingPrompt(paneFixture(QStringLiteral("claude-permission.ansi")));
    ASSERT_TRUE(claude);
    EXPECT_EQ(claude->kind, WaitingPromptKind::toolPermission);
    EXPECT_TRUE(claude->quote->startsWith(QStringLiteral("Do you want to proceed?\n1. Yes\n")));

    const auto codex = awaitingPrompt(paneFixture(QStringLiteral("codex-permission.txt")));
    ASSERT_TRUE(codex);
    // For this capture the quote opens with the command awaiting approval, not with the first
    // option.
    EXPECT_EQ(codex->quote->split(u'\n').first(),
              QStringLiteral("$ rm -rf /tmp/capture/proj/build"));
}

TEST(AwaitingPrompt, ChoiceRegistered) {
    const QString before = paneFixture(QStringLiteral("claude-permission.txt"));
    const QString after = paneFixture(QStringLiteral("claude-after-pick.txt"));
    ASSERT_TRUE(pickerFingerprint(before));
    EXPECT_FALSE(pickerFingerprint(after));
    // The menu was there before and is gone afterwards, which counts as taken.
    EXPECT_TRUE(pickRegistered(before, after));
    // The same menu redrawn with other spacing and letter case was not taken.
    QString redrawn = before;
    // Relies on the fixture containing "1. Yes" in exactly this form; otherwise redrawn would
    // equal before and the check would prove nothing.
    redrawn.replace(QStringLiteral("1. Yes"), QStringLiteral("1.   YES"));
    EXPECT_FALSE(pickRegistered(before, redrawn));
    // With no menu beforehand there is nothing left to wait for, so the answer is true even though
    // a menu is showing now.
    EXPECT_TRUE(pickRegistered(QStringLiteral("nothing"), before));
    // A different menu in its place also means that the first one was answered.
    EXPECT_TRUE(pickRegistered(paneFixture(QStringLiteral("codex-permission.txt")), before));
}
