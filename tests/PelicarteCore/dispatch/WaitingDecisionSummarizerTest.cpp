/*
 * Pins the exact text sent to a model about a waiting session and the rules for reading its answer
 * back. The prompt checks compare whole strings, so a change of wording, punctuation or line break
 * in the summarizer needs the same change here. The request check ties the pieces together by
 * requiring the system prompt that systemPrompt returns for the same idle flag. The decoding cases
 * start from raw reply text and expect either a cleaned-up summary or nothing.
 */
#include "PelicarteCore/dispatch/WaitingDecisionSummarizer.h"

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

// Shared by both prompts, where it sits between the head and the tail. Adjacent literals join with
// nothing between them, so every break is a written \n. The last line ends without one because the
// "\n\n" in the comparisons supplies the blank line.
const QString style =
    "STYLE — follow exactly, this is the whole point:\n"
    "- Write ONE sentence. Hard limit 25 words. If it won't fit, drop detail — never add a second "
    "sentence.\n"
    "- Plain English, the way you'd tell a busy colleague in passing. Someone who can't read code "
    "should still understand it.\n"
    "- Do NOT include any of these: commit hashes (like 5cf18c2), full file paths (like "
    "/home/ops/Code/.../draft.md), branch names, PR numbers, or code identifiers. Refer to things "
    "in human terms instead — \"the draft message\", \"the bridge setup\", \"the failing test\" — "
    "never their path or id.\n"
    "- No semicolons, no run-ons, no lists crammed into one sentence.\n"
    "GOOD: \"The bridge is live and the draft message is written but not sent yet.\"\n"
    "BAD: \"Merged bridge repo PR #69 (commits 5cf18c2, f0223823); the draft at "
    "/home/ops/.../release-notes-draft.md has not been sent.\"";

} // namespace

TEST(WaitingDecisionSummarizer, SystemPromptsAreExact) {
    const QString idleHead =
        "You are helping a busy developer triage AI coding sessions. You are shown the most "
        "recent on-screen text from one session that has FINISHED its last task and is now "
        "sitting idle, waiting for the next instruction. Tell the user, at a glance, what this "
        "session just did and where it stands — then propose the single most useful next "
        "instruction to send.\n\n"
        "Be specific about WHAT happened in plain words (what got done, what broke, what's still "
        "pending), but never vague boilerplate like \"the assistant finished a task\". GOOD "
        "example summary: \"Finished the rebase and pushed the branch, but two tests are still "
        "failing.\"";
    // The idle tail fixes "option" to null, and an empty "reply" is a legal answer here. The
    // decoding cases agree: a reply text of "" still yields a summary.
    const QString idleTail =
        "Then recommend the single best short next instruction for the common case (e.g. \"Run "
        "the tests again\", \"Open a pull request\", \"Fix the failing tests\"), 15 words max, "
        "same style rules. Put it in \"reply\". If there is no obvious next step, set \"reply\" to "
        "an empty string and say why in \"reason\". \"option\" is always null for an idle "
        "session.\n\n"
        "Reply with strict JSON only, no code fences. Schema:\n"
        "{\"summary\": \"<one plain-English sentence, 25 words max, on what the session just did "
        "and where it stands>\",\n"
        " \"reply\": \"<the single best short next instruction, 15 words max, or empty string if "
        "none is obvious>\",\n"
        " \"option\": null,\n"
        " \"reason\": \"<one short plain-English clause on why that next step is recommended>\"}";
    // True selects the idle wording. Head, style and tail are joined by one blank line each, so a
    // doubled or missing newline at a seam fails the comparison.
    EXPECT_EQ(WaitingDecisionSummarizer::systemPrompt(true),
              idleHead + "\n\n" + style + "\n\n" + idleTail);

    const QString blockedHead =
        "You are helping a busy developer triage AI coding sessions that have paused to ask them "
        "something. You are shown the most recent on-screen text from one session that is "
        "BLOCKED waiting for the user to respond. Tell the user, at a glance, exactly what they "
        "need to decide — then propose the single best short answer.\n\n"
        "Be specific about the real choice in plain words — the website, the price, the action, "
        "the options — never vague boilerplate like \"the assistant is asking permission\". GOOD "
        "example summary: \"The Oracle checkout now charges $10 a month, up from free — go "
        "ahead, or look for a promo code first?\"";
    // Here "option" and "reply" are alternatives: a numbered menu is answered by its number with
    // the reply left empty, anything else by text with a null option. The "Menu." case in the
    // decoding test has that first shape.
    const QString blockedTail =
        "Then recommend the single best short reply for the common case (e.g. \"Proceed\", "
        "\"Yes\", \"No\", \"Use the cheaper option\"), 15 words max, same style rules. If the "
        "on-screen content is a numbered selection menu (lines like \"❯ 1. Yes\", \"  2. No\", or "
        "\"1) ...\"), it is a keyboard picker — set \"option\" to the number to choose and leave "
        "\"reply\" empty. Otherwise put the text reply in \"reply\" and leave \"option\" null. If "
        "there is genuinely no safe default, set \"reply\" to an empty string and explain why in "
        "\"reason\".\n\n"
        "Reply with strict JSON only, no code fences. Schema:\n"
        "{\"summary\": \"<one plain-English sentence, 25 words max, stating the exact "
        "decision>\",\n"
        " \"reply\": \"<the single best short answer, 15 words max, or empty string if there is "
        "no safe default>\",\n"
        " \"option\": <the numbered-menu item to choose, or null for a text reply>,\n"
        " \"reason\": \"<one short plain-English clause on why that reply is recommended>\"}";
    EXPECT_EQ(WaitingDecisionSummarizer::systemPrompt(false),
              blockedHead + "\n\n" + style + "\n\n" + blockedTail);
}

TEST(WaitingDecisionSummarizer, UserContentAddsOnlyARealContext) {
    // The screen text goes in untrimmed. " tail \n" keeps its spaces and its own newline, and the
    // template adds another before the closing dashes, which is why two newlines stand there.
    const QString blocked = "This session is blocked, waiting for the user to respond. Here is "
                            "the most recent on-screen text:\n---\n tail \n\n---";
    // A null string and one of mere whitespace both count as no background, so the text must end
    // at the closing dashes with no heading left over an empty block.
    for (const QString& empty : {QString(), QString(" \n\t ")})
        EXPECT_EQ(WaitingDecisionSummarizer::userContent(" tail \n", false, empty), blocked);
    // Unlike the screen text, the background is trimmed: "\n Ship the parser. \n" becomes "Ship
    // the parser." before it is placed between its own dashes.
    EXPECT_EQ(WaitingDecisionSummarizer::userContent("t", true, "\n Ship the parser. \n"),
              "This session finished its last task and is idle, waiting for the next "
              "instruction. Here is the most recent on-screen text:\n---\nt\n---\n"
              "Background the user provided about what this session is for (use it to make the "
              "summary and recommended reply fit their actual goal):\n---\nShip the parser.\n---");

    // The flag is false, so the request must carry the blocked prompt. An empty context is passed,
    // since the background block has been checked above.
    const OpenAIChatRequest request =
        WaitingDecisionSummarizer::buildRequest("t", "pelicarte_steering", false, "");
    EXPECT_EQ(request.model, "pelicarte_steering");
    EXPECT_EQ(request.systemPrompt, WaitingDecisionSummarizer::systemPrompt(false));
    EXPECT_TRUE(request.requireJSON);
    EXPECT_EQ(request.timeoutSeconds, 25);
    // A plain request leaves these three unset. Joined in one expression, they fail as a group, so
    // a failure doesn't say which of them was set.
    EXPECT_FALSE(request.useCaseOverride || request.modelOverride || request.reasoningEffort);
}

// A usable summary is the one thing a reply can't do without. Missing reply and reason become
// empty text, and an unusable option becomes none, without losing the rest.
TEST(WaitingDecisionSummarizer, DecodeTrimsAndNeedsASummary) {
    // Expected values run summary, reply, reason, option. The second case shows that a code fence
    // around the JSON is tolerated and that the option may be text with spaces, " 4 " giving 4.
    // Options 0, 10, -1 and 1e300 are out of range and dropped while "S" survives. A blank or
    // missing summary, text that isn't JSON, or an array at the root gives no result.
    const std::pair<const char*, std::optional<WaitingDecisionSummary>> cases[] = {
        {R"({"summary": "  Wants to push.  ", "reply": " Yes \n", "option": null})",
         WaitingDecisionSummary{"Wants to push.", "Yes", "", std::nullopt}},
        {"```json\n{\"summary\": \"Menu.\", \"option\": \" 4 \", \"reason\": \"safe\"}\n```",
         WaitingDecisionSummary{"Menu.", "", "safe", 4}},
        {R"({"summary": "S", "option": 0})", WaitingDecisionSummary{"S", "", "", std::nullopt}},
        {R"({"summary": "S", "option": 10})", WaitingDecisionSummary{"S", "", "", std::nullopt}},
        {R"({"summary": "S", "option": -1})", WaitingDecisionSummary{"S", "", "", std::nullopt}},
        {R"({"summary": "S", "option": 1e300})", WaitingDecisionSummary{"S", "", "", std::nullopt}},
        {R"({"summary": "  ", "reply": "Yes"})", std::nullopt},
        {R"({"reply": "Yes"})", std::nullopt},
        {"not json", std::nullopt},
        {"[\"summary\"]", std::nullopt},
    };
    // The raw reply is printed on failure, because the table rows have no names of their own.
    for (const auto& [reply, expected] : cases)
        EXPECT_EQ(WaitingDecisionSummarizer::decode(reply), expected) << reply;
}
