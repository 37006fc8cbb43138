#include "PelicarteCore/reading/ReadingCurator.h"

#include "support/RunTask.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using namespace pelicarte;
using pelicarte::testing::runTask;

namespace {

using CuratorDecisions = QList<CurationDecision>;

// A decider that answers from a script and keeps every batch it was asked about.
struct ScriptedDecider {
    // One entry is added per request, before any delay or failure, so the size counts failed
    // requests too.
    QList<QList<CurationItem>> calls;
    // Verdict for every item; absent means answer nothing.
    std::optional<CurationDecision> verdict = CurationDecision::hide(u"narration"_qs);
    bool fails = false;
    std::chrono::milliseconds delay{0};

    // The returned coroutine reads the script through a captured pointer, so the script must
    // outlive the curator and any task still running. That is why each test declares the script
    // first.
    ReadingCurator::Decider decider() {
        return [this](QList<CurationItem> items) -> QCoro::Task<ReadingCurator::DecisionMap> {
            calls.append(items);
            if (delay.count() > 0)
                co_await QCoro::sleepFor(delay);
            // Thrown inside a coroutine, this surfaces when the task is awaited and not when the
            // decider is called. It comes after the delay, so a slow failure can be scripted as
            // well.
            if (fails)
                throw std::runtime_error("model unreachable");
            ReadingCurator::DecisionMap map;
            for (const CurationItem& item : items) {
                if (verdict)
                    map.insert(item.id, *verdict);
            }
            // An ID that belongs to no item. If the curator stored the reply as it came, the
            // cached counts checked below would be one too high.
            map.insert(u"not-an-item"_qs, CurationDecision::hide(u"stray"_qs));
            co_return map;
        };
    }
};

ReadingMessage curatorMessage(ReadingRole role, const QString& text) {
    ReadingMessage message;
    message.role = role;
    message.text = text;
    return message;
}

ReadingMessage curatorSaid(const QString& text) {
    return curatorMessage(ReadingRole::assistant, text);
}

const CurationDecision curatorShown = CurationDecision::show();
// The reason matches the script's default verdict, so decisions made through the script can be
// compared with this constant.
const CurationDecision curatorHidden = CurationDecision::hide(u"narration"_qs);

TEST(ReadingCurator, SendsOnlyNarrationAndLowClutterAndNeverTheAlwaysShownKinds) {
    ReadingMessage withImage = curatorSaid(u"I'm looking at the screenshot"_qs);
    withImage.images.append(ReadingImage{u"image/png"_qs, u"AAAA"_qs});
    // Most of these open like narration and differ in one respect that keeps them from being sent:
    // a user role, an image, blank text, a question, a test result or high clutter. The plain
    // statement has no narration at all. Only indexes 7 and 8 are left for the decider.
    const QList<ReadingMessage> messages = {
        curatorMessage(ReadingRole::user, u"I'm checking in"_qs),
        withImage,
        curatorSaid(u"   "_qs),
        curatorSaid(u"I'm checking the logs.\nShould I restart it?"_qs),
        curatorSaid(u"I'm re-running the suite: 12 tests passed"_qs),
        curatorSaid(u"$ make\n$ make test\n$ ls\nI'm waiting"_qs),            // high clutter
        curatorSaid(u"A plain statement about the design of the parser."_qs), // gist, no narration
        curatorSaid(u"I'm checking the logs now"_qs),
        curatorSaid(u"- **High** leak\n* Medium race\nok\nfine"_qs), // low clutter
    };
    ScriptedDecider script;
    // A window of 100 is wider than the nine messages, so recency leaves none of them out here.
    ReadingCurator curator(script.decider(), 100);
    const CuratorDecisions decisions = runTask(curator.curate(messages));
    ASSERT_EQ(script.calls.size(), 1);
    const QList<CurationItem> expectedItems = {
        {ReadingCurator::contentID(messages[7].text), messages[7].text},
        {ReadingCurator::contentID(messages[8].text), messages[8].text}};
    EXPECT_EQ(script.calls[0], expectedItems);
    // Decisions line up with the messages by index, and a message that was not asked about gets
    // show.
    EXPECT_EQ(decisions, (CuratorDecisions{curatorShown, curatorShown, curatorShown, curatorShown,
                                           curatorShown, curatorShown, curatorShown, curatorHidden,
                                           curatorHidden}));
    // Only the two judged texts are stored. Neither the stray ID nor the default show verdicts
    // take up an entry.
    EXPECT_EQ(curator.cachedDecisionCount(), 2);
}

TEST(ReadingCurator, AsksOnlyAboutRecentMessagesAndServesRepeatsFromTheCache) {
    const QList<ReadingMessage> messages = {curatorSaid(u"I'm checking the build"_qs),
                                            curatorSaid(u"Next I'll watch the deploy"_qs)};
    // Zero and negative windows are raised to 1, so all three rounds must behave alike.
    for (const qint64 window : {qint64(1), qint64(0), qint64(-3)}) {
        ScriptedDecider script;
        ReadingCurator curator(script.decider(), window);
        EXPECT_EQ(curator.recentWindow(), 1);
        EXPECT_EQ(runTask(curator.curate(messages)),
                  (CuratorDecisions{curatorShown, curatorHidden}));
        ASSERT_EQ(script.calls.size(), 1);
        EXPECT_EQ(script.calls[0].size(), 1);
        EXPECT_EQ(script.calls[0][0].text, messages[1].text);

        // The second call asks nothing: the older message is still not recent, the newer cached.
        EXPECT_EQ(runTask(curator.curate(messages)),
                  (CuratorDecisions{curatorShown, curatorHidden}));
        EXPECT_EQ(script.calls.size(), 1);
        // Once the older one is cached it keeps its verdict outside the window too.
        EXPECT_EQ(runTask(curator.curate({messages[0]})), (CuratorDecisions{curatorHidden}));
        // "ok" takes the only place in the window and is not sent, while the two older texts are
        // answered from the cache. The request count therefore stays at 2.
        EXPECT_EQ(runTask(curator.curate({messages[0], messages[1], curatorSaid(u"ok"_qs)})),
                  (CuratorDecisions{curatorHidden, curatorHidden, curatorShown}));
        EXPECT_EQ(script.calls.size(), 2);
    }
}

TEST(ReadingCurator, TextsDifferingOnlyInSpacingShareOneItemAndOneVerdict) {
    const QList<ReadingMessage> messages = {curatorSaid(u"I'm checking  the logs"_qs),
                                            curatorSaid(u"I'm checking\nthe logs "_qs)};
    ScriptedDecider script;
    // With a window of one, the first message can only get its verdict through the content ID it
    // shares with the second.
    ReadingCurator curator(script.decider(), 1);
    EXPECT_EQ(runTask(curator.curate(messages)), (CuratorDecisions{curatorHidden, curatorHidden}));
    ASSERT_EQ(script.calls.size(), 1);
    ASSERT_EQ(script.calls[0].size(), 1);
    // The item carries the wording of the first message with that ID, even though the window ends
    // on the other one.
    EXPECT_EQ(script.calls[0][0].text, messages[0].text);
}

TEST(ReadingCurator, AFailedOrSilentDeciderLeavesMessagesShownAndUncached) {
    const QList<ReadingMessage> messages = {curatorSaid(u"I'm polling the queue"_qs)};
    ScriptedDecider script;
    script.fails = true;
    ReadingCurator curator(script.decider(), 5);
    EXPECT_EQ(runTask(curator.curate(messages)), (CuratorDecisions{curatorShown}));
    script.fails = false;
    // The decider now succeeds but returns only the stray ID, which must count as no answer for
    // the message.
    script.verdict.reset();
    EXPECT_EQ(runTask(curator.curate(messages)), (CuratorDecisions{curatorShown}));
    EXPECT_EQ(curator.cachedDecisionCount(), 0);
    script.verdict = curatorHidden;
    EXPECT_EQ(runTask(curator.curate(messages)), (CuratorDecisions{curatorHidden}));
    // Each of the three calls led to a request. A failed or missing answer must neither be cached
    // nor leave the text marked as still being judged, or the later verdict could not arrive.
    EXPECT_EQ(script.calls.size(), 3);

    // Without a decider there is nobody to ask, so the narration stays shown.
    ReadingCurator withoutDecider(nullptr, 5);
    EXPECT_EQ(runTask(withoutDecider.curate(messages)), (CuratorDecisions{curatorShown}));
}

TEST(ReadingCurator, AContentBeingJudgedIsNotAskedAboutAgainMeanwhile) {
    const QList<ReadingMessage> messages = {curatorSaid(u"I'm watching the rollout"_qs)};
    ScriptedDecider script;
    script.delay = std::chrono::milliseconds(50);
    ReadingCurator curator(script.decider(), 5);
    // A QCoro task starts at once, so this call has already handed its text to the decider and is
    // suspended in the delay when the second call begins.
    QCoro::Task<CuratorDecisions> first = curator.curate(messages);
    // The verdict is still pending, so the second call falls back to show and sends no request of
    // its own.
    EXPECT_EQ(runTask(curator.curate(messages)), (CuratorDecisions{curatorShown}));
    EXPECT_EQ(runTask(std::move(first)), (CuratorDecisions{curatorHidden}));
    EXPECT_EQ(script.calls.size(), 1);
}

TEST(ReadingCurator, NeverLetsTheDeciderHideAQuestionAResultOrABlocker) {
    struct GuardCase {
        QString text;
        CurationDecision decided;
        CurationDecision expected;
    };
    // The guard only ever turns hide into show; a show verdict passes through. A question counts
    // on any line, also before a carriage return, and "Root Cause" is found despite its capitals.
    const QList<GuardCase> cases = {
        {u"I'm still running"_qs, curatorHidden, curatorHidden},
        {u"I'm still running"_qs, curatorShown, curatorShown},
        {u"Deploy is blocked on the VPN"_qs, curatorHidden, curatorShown},
        {u"I'm waiting.\nCan you approve it?"_qs, curatorHidden, curatorShown},
        {u"Root Cause is the cache"_qs, curatorHidden, curatorShown},
        {u"I'm waiting.\r\nCan I go?\r\nok"_qs, curatorHidden, curatorShown},
    };
    for (const GuardCase& c : cases)
        EXPECT_EQ(ReadingCurator::guardedDecision(c.text, c.decided), c.expected)
            << c.text.toStdString();
}

TEST(ReadingCurator, RecognisesNarrationShapedTexts) {
    const QList<std::pair<QString, bool>> cases = {
        {u"I\u2019m checking the build"_qs, true},
        {u"Kicking off the nightly job"_qs, true},
        {u"The parser handles nested lists."_qs, false},
        {u"   "_qs, false},
        {u"I'm checking\n| a | b |"_qs, false},
        {u"I'm checking\n```\ncode"_qs, false},
        {u"I'm checking\n2\n3\n4\n5\n6\n7\n8"_qs, true},
        {u"I'm checking\n2\n3\n4\n5\n6\n7\n8\n9"_qs, false},
        {u"I'm checking "_qs + QString(687, u'x'), true},
        {u"I'm checking "_qs + QString(688, u'x'), false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ReadingCurator::isNarrationShaped(text), expected) << text.left(40).toStdString();
}

TEST(ReadingCurator, ReadsTheDecidersReplyLineByLine) {
    using Verdicts = QMap<qint64, CurationDecision>;
    const CurationDecision narration = CurationDecision::hide(u"just status narration"_qs);
    struct ReplyCase {
        QString reply;
        qint64 itemCount;
        Verdicts expected;
    };
    // Item numbers start at 1. The first verdict for a number wins, so "1: HIDE x" after "1: SHOW"
    // is ignored, and numbers beyond the item count, zero and numbers too large for 64 bits are
    // dropped. "showing" and "hidden" are not verdict words. A hide without a reason gets an empty
    // one.
    const QList<ReplyCase> cases = {
        {u"1: SHOW\n1: HIDE x\n5: HIDE y"_qs, 3, {{1, curatorShown}}},
        {u"3: HIDE - just status narration"_qs, 3, {{3, narration}}},
        {u"- 3) hide: just status narration"_qs, 3, {{3, narration}}},
        {u"3. Hide \u2014 just status narration\r\n"_qs, 3, {{3, narration}}},
        {u"> 2 : hide"_qs, 3, {{2, CurationDecision::hide(QString())}}},
        {u"0: SHOW\n2: showing\n2: hidden\nsure\n99999999999999999999: hide"_qs, 3, {}},
        {u"1: SHOW"_qs, 0, {}},
    };
    for (const ReplyCase& c : cases)
        EXPECT_EQ(ReadingCurator::parseDeciderResponse(c.reply, c.itemCount), c.expected)
            << c.reply.toStdString();

    // Items 1 and 3 share the ID "a", so three verdicts give two entries. Here the later item
    // replaces the earlier, unlike repeated numbers within a reply, where the first stands.
    const QList<CurationItem> items = {{u"a"_qs, u"x"_qs}, {u"b"_qs, u"y"_qs}, {u"a"_qs, u"z"_qs}};
    const ReadingCurator::DecisionMap mapped =
        ReadingCurator::decisions(u"1: hide first\n2: show\n3: hide third"_qs, items);
    EXPECT_EQ(mapped.size(), 2);
    EXPECT_EQ(mapped.value(u"a"_qs), CurationDecision::hide(u"third"_qs));
    EXPECT_EQ(mapped.value(u"b"_qs), curatorShown);
    EXPECT_TRUE(ReadingCurator::decisions(u"1: hide"_qs, {}).isEmpty());
}

TEST(ReadingCurator, BuildsTheBatchPromptAndContentIdentifiers) {
    // Items are numbered from 1, the numbering the reply parser expects, with a blank line before
    // each. Line feeds inside an item stay, while spaces at its end are trimmed.
    const QString prompt =
        ReadingCurator::batchPrompt({{u"a"_qs, u"first\nline"_qs}, {u"b"_qs, u"second  "_qs}});
    EXPECT_EQ(prompt, ReadingCurator::defaultPrompt() + u"\n\n1: first\nline\n\n2: second"_qs);
    EXPECT_EQ(ReadingCurator::defaultPrompt().count(u'\n'), 3);
    EXPECT_TRUE(ReadingCurator::defaultPrompt().endsWith(u"question, or blocker."));

    // SHA-256 of the empty text.
    EXPECT_EQ(ReadingCurator::contentID(u" \n\t"_qs), u"e3b0c44298fc1c14"_qs);
    EXPECT_EQ(ReadingCurator::contentID(u"a  b\n"_qs), ReadingCurator::contentID(u"a b"_qs));
    // Runs of white space shrink to one space but do not vanish, so separate words never hash like
    // joined ones.
    EXPECT_NE(ReadingCurator::contentID(u"a b"_qs), ReadingCurator::contentID(u"ab"_qs));
}

} // namespace
