/*
 * Covers the checks made around sending text into an agent's input box: whether the text in the
 * box is a faint suggestion or a real draft, what the draft says, whether a sent reply is still
 * sitting there, and whether to send, retry or report. The ghost check reads terminal styling, so
 * it needs .ansi captures with their escape sequences; a plain .txt capture cannot show faintness.
 * The clobber check at the end brings drafts and ghosts together on captured screens.
 */
#include "PelicarteCore/status/ComposerChecks.h"

#include "StatusFixtures.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::SessionStatus;
using pelicarte::test::paneFixture;

TEST(ComposerChecks, FaintDraftIsAGhost) {
    const QString esc = QStringLiteral("\x1b");
    struct Case {
        QString bottom;
        bool ghost;
    };
    // Parameter 2 means faint only when it stands alone. In 38;2;r;g;b it selects a colour mode
    // and in 38;5;2 it is a palette index, so colour arguments must be skipped as a group. 22 or
    // an empty sequence turns faint off again. Faint that was switched on before the chosen glyph
    // does not count, and a glyph followed by nothing but spaces has no ghost.
    const Case cases[] = {
        {QStringLiteral("❯ ") + esc + "[2mTry \"write a test\"" + esc + "[0m", true},
        {QStringLiteral("❯ Try \"write a test\""), false},
        {esc + "[2m❯   " + esc + "[0m", false},
        {QStringLiteral("❯ ") + esc + "[2;22mwords", false},
        {QStringLiteral("❯ ") + esc + "[2m" + esc + "[mwords", false},
        {QStringLiteral("❯ ") + esc + "[38;2;200;200;200mwords", false},
        {QStringLiteral("❯ ") + esc + "[38;5;2mwords", false},
        {QStringLiteral("❯ ") + esc + "[2;38;5;244mwords", true},
        // Only the last line with a glyph counts.
        {QStringLiteral("❯ ") + esc + "[2mold\n› typed", false},
        {QStringLiteral("› typed\n❯ ") + esc + "[2mghost", true},
        {QStringLiteral("❯ ") + esc + "[2mghost\nno glyph here\n", true},
        // Within that line the first ❯ counts, before any ›.
        {QStringLiteral("› typed ❯ ") + esc + "[2mghost", true},
        {esc + "[2m› ghost ❯ typed", false},
        // A sequence without its final character ends the scan.
        {QStringLiteral("❯ ") + esc + "[2", false},
        {QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inputDraftIsDimGhost(c.bottom), c.ghost) << c.bottom.toStdString();
    // No captured text at all is treated as no ghost.
    EXPECT_FALSE(inputDraftIsDimGhost(std::nullopt));

    EXPECT_TRUE(inputDraftIsDimGhost(paneFixture(QStringLiteral("codex-ready-ghost.ansi"))));
    EXPECT_FALSE(inputDraftIsDimGhost(paneFixture(QStringLiteral("codex-typing.ansi"))));
    EXPECT_FALSE(inputDraftIsDimGhost(paneFixture(QStringLiteral("claude-typing.ansi"))));
}

TEST(ComposerChecks, DraftOfTheComposer) {
    struct Case {
        QString tail;
        std::optional<QString> draft;
    };
    // An empty string means a composer with nothing in it, while no value means no composer was
    // found. The last ❯ wins over earlier ones, but a later plain > does not displace it: "❯ old"
    // followed by ">" still yields "old". Box borders and footer lines are left out of the draft.
    const Case cases[] = {
        {QStringLiteral("│ > run it │\n  footer"), QStringLiteral("run it")},
        {QStringLiteral("❯ old\n❯"), QString()},
        {QStringLiteral("❯ old\n>"), QStringLiteral("old")},
        {QStringLiteral("plain output"), std::nullopt},
        // The no-break space Claude Code draws after its glyph.
        {paneFixture(QStringLiteral("claude-typing.ansi")),
         QStringLiteral("fix the failing tokenizer test in parser.cpp")},
        {paneFixture(QStringLiteral("claude-ready-after-turn.txt")), QString()},
        {paneFixture(QStringLiteral("codex-typing.ansi")),
         QStringLiteral("fix the failing tokenizer testfix the failing tokenizer test")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(currentComposerDraft(c.tail), c.draft) << c.tail.right(200).toStdString();
}

TEST(ComposerChecks, ReplySubmission) {
    const QString parked = paneFixture(QStringLiteral("claude-typing.txt"));
    const QString sent = paneFixture(QStringLiteral("claude-ready-after-turn.txt"));
    const QString message = QStringLiteral("fix the failing tokenizer test in parser.cpp");
    // 40 of one letter, then 60 of another, so the change falls exactly where the probe ends.
    const QString longLine = QStringLiteral("a").repeated(40) + QStringLiteral("b").repeated(60);
    struct Case {
        QString payload;
        QString tail;
        ReplySubmitState expected;
    };
    // The probe comes from the first line of the payload that is not blank, so leading blank lines
    // and later lines do not matter. Finding it in the composer means still parked, and an empty
    // composer means submitted. Without a composer the result is unknown, except for a blank
    // payload, which has nothing that could be parked. In the last case the composer differs from
    // the payload at character 41 and still matches.
    const Case cases[] = {
        {message, parked, ReplySubmitState::stillParked},
        {QStringLiteral("\n  \n") + message + QStringLiteral("\nsecond line"), parked,
         ReplySubmitState::stillParked},
        {message, sent, ReplySubmitState::submitted},
        {message, QStringLiteral("no composer here"), ReplySubmitState::unknown},
        {QStringLiteral(" \n\t"), QStringLiteral("no composer here"), ReplySubmitState::submitted},
        // The probe is the first 40 characters.
        {longLine, QStringLiteral("❯ ") + QStringLiteral("a").repeated(40) + QStringLiteral("c"),
         ReplySubmitState::stillParked},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replySubmitState(c.payload, c.tail), c.expected) << c.payload.toStdString();
}

TEST(ComposerChecks, Gates) {
    // Written out by hand, with no value as the first entry; a new enumerator is not tested until
    // it is added here.
    const std::optional<AwaitingState> states[] = {std::nullopt,
                                                   AwaitingState::agentBusy,
                                                   AwaitingState::agentAwaitingDecision,
                                                   AwaitingState::agentReady,
                                                   AwaitingState::agentReadyUserTyping,
                                                   AwaitingState::shellAfterAgent};
    for (const auto& state : states) {
        const bool ready = state == AwaitingState::agentReady;
        // The two gates differ in one state: while the user is typing the box counts as idle, yet
        // dispatch still waits.
        const bool idle = ready || state == AwaitingState::agentReadyUserTyping;
        EXPECT_EQ(dispatchReadyGate(state),
                  ready ? ReadyGateDecision::sendNow : ReadyGateDecision::waitThenSend);
        EXPECT_EQ(inputBoxIsIdleAndFree(state), idle);
    }
    // A retry needs both a parked reply and a true second argument.
    EXPECT_TRUE(shouldRetrySubmitEnter(ReplySubmitState::stillParked, true));
    EXPECT_FALSE(shouldRetrySubmitEnter(ReplySubmitState::stillParked, false));
    // An unknown result is not reported as unconfirmed, although the second argument is the same
    // as in the parked case below.
    EXPECT_FALSE(shouldReportUnconfirmed(ReplySubmitState::unknown, true));
    EXPECT_TRUE(shouldReportUnconfirmed(ReplySubmitState::stillParked, true));
    // Raw values are compared as literal text, so renaming an enumerator must not change them
    // unnoticed.
    EXPECT_EQ(rawValue(ReplySubmitState::stillParked), QStringLiteral("stillParked"));
    EXPECT_EQ(readyGateDecisionFromRawValue(u"sendNow"), ReadyGateDecision::sendNow);
}

TEST(ComposerChecks, ClobberCheckTellsDraftsFromGhosts) {
    EXPECT_TRUE(deliveryWouldClobberUserDraft(paneFixture(QStringLiteral("claude-typing.ansi"))));
    EXPECT_TRUE(deliveryWouldClobberUserDraft(paneFixture(QStringLiteral("codex-typing.ansi"))));
    // This box holds text too, but it is faint, so overwriting it loses nothing the user typed.
    EXPECT_FALSE(
        deliveryWouldClobberUserDraft(paneFixture(QStringLiteral("codex-ready-ghost.ansi"))));
    EXPECT_FALSE(deliveryWouldClobberUserDraft(paneFixture(QStringLiteral("claude-busy.ansi"))));
}
