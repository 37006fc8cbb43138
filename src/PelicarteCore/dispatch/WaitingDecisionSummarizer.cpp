#include "PelicarteCore/dispatch/WaitingDecisionSummarizer.h"

#include "PelicarteCore/dispatch/SessionOrganizer.h"
#include "PelicarteCore/dispatch/SteeringEngine.h"
#include "PelicarteCore/status/ScreenText.h"

#include <QJsonObject>
#include <QJsonValue>

namespace pelicarte::WaitingDecisionSummarizer {

namespace {

constexpr double requestTimeoutSeconds = 25;

const QString idleHead = QStringLiteral(
    R"txt(You are helping a busy developer triage AI coding sessions. You are shown the most recent on-screen text from one session that has FINISHED its last task and is now sitting idle, waiting for the next instruction. Tell the user, at a glance, what this session just did and where it stands — then propose the single most useful next instruction to send.

Be specific about WHAT happened in plain words (what got done, what broke, what's still pending), but never vague boilerplate like "the assistant finished a task". GOOD example summary: "Finished the rebase and pushed the branch, but two tests are still failing.")txt");

const QString blockedHead = QStringLiteral(
    R"txt(You are helping a busy developer triage AI coding sessions that have paused to ask them something. You are shown the most recent on-screen text from one session that is BLOCKED waiting for the user to respond. Tell the user, at a glance, exactly what they need to decide — then propose the single best short answer.

Be specific about the real choice in plain words — the website, the price, the action, the options — never vague boilerplate like "the assistant is asking permission". GOOD example summary: "The Oracle checkout now charges $10 a month, up from free — go ahead, or look for a promo code first?")txt");

const QString styleBlock = QStringLiteral(
    R"txt(STYLE — follow exactly, this is the whole point:
- Write ONE sentence. Hard limit 25 words. If it won't fit, drop detail — never add a second sentence.
- Plain English, the way you'd tell a busy colleague in passing. Someone who can't read code should still understand it.
- Do NOT include any of these: commit hashes (like 5cf18c2), full file paths (like /home/ops/Code/.../draft.md), branch names, PR numbers, or code identifiers. Refer to things in human terms instead — "the draft message", "the bridge setup", "the failing test" — never their path or id.
- No semicolons, no run-ons, no lists crammed into one sentence.
GOOD: "The bridge is live and the draft message is written but not sent yet."
BAD: "Merged bridge repo PR #69 (commits 5cf18c2, f0223823); the draft at /home/ops/.../release-notes-draft.md has not been sent.")txt");

const QString idleTail = QStringLiteral(
    R"txt(Then recommend the single best short next instruction for the common case (e.g. "Run the tests again", "Open a pull request", "Fix the failing tests"), 15 words max, same style rules. Put it in "reply". If there is no obvious next step, set "reply" to an empty string and say why in "reason". "option" is always null for an idle session.

Reply with strict JSON only, no code fences. Schema:
{"summary": "<one plain-English sentence, 25 words max, on what the session just did and where it stands>",
 "reply": "<the single best short next instruction, 15 words max, or empty string if none is obvious>",
 "option": null,
 "reason": "<one short plain-English clause on why that next step is recommended>"})txt");

const QString blockedTail = QStringLiteral(
    R"txt(Then recommend the single best short reply for the common case (e.g. "Proceed", "Yes", "No", "Use the cheaper option"), 15 words max, same style rules. If the on-screen content is a numbered selection menu (lines like "❯ 1. Yes", "  2. No", or "1) ..."), it is a keyboard picker — set "option" to the number to choose and leave "reply" empty. Otherwise put the text reply in "reply" and leave "option" null. If there is genuinely no safe default, set "reply" to an empty string and explain why in "reason".

Reply with strict JSON only, no code fences. Schema:
{"summary": "<one plain-English sentence, 25 words max, stating the exact decision>",
 "reply": "<the single best short answer, 15 words max, or empty string if there is no safe default>",
 "option": <the numbered-menu item to choose, or null for a text reply>,
 "reason": "<one short plain-English clause on why that reply is recommended>"})txt");

QString trimmedString(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? ScreenText::fullyTrimmed(value.toString()).toString() : QString();
}

} // namespace

OpenAIChatRequest buildRequest(const QString& scrollbackTail, const QString& model, bool idle,
                               const QString& context) {
    return {.model = model,
            .systemPrompt = systemPrompt(idle),
            .userContent = userContent(scrollbackTail, idle, context),
            .requireJSON = true,
            .timeoutSeconds = requestTimeoutSeconds,
            .modelOverride = std::nullopt,
            .reasoningEffort = std::nullopt,
            .useCaseOverride = std::nullopt};
}

QString systemPrompt(bool idle) {
    const QString separator = QStringLiteral("\n\n");
    return (idle ? idleHead : blockedHead) + separator + styleBlock + separator +
           (idle ? idleTail : blockedTail);
}

QString userContent(const QString& scrollbackTail, bool idle, const QString& context) {
    QString content =
        (idle ? QStringLiteral("This session finished its last task and is idle, waiting for the "
                               "next instruction.")
              : QStringLiteral("This session is blocked, waiting for the user to respond.")) +
        QStringLiteral(" Here is the most recent on-screen text:\n---\n") + scrollbackTail +
        QStringLiteral("\n---");
    if (const QStringView background = ScreenText::fullyTrimmed(context); !background.isEmpty())
        content += QStringLiteral("\nBackground the user provided about what this session is for "
                                  "(use it to make the summary and recommended reply fit their "
                                  "actual goal):\n---\n") +
                   background.toString() + QStringLiteral("\n---");
    return content;
}

std::optional<WaitingDecisionSummary> decode(const QString& reply) {
    const std::optional<QJsonObject> object = SessionOrganizer::replyObject(reply);
    if (!object)
        return std::nullopt;
    const QString summary = trimmedString(*object, QStringLiteral("summary"));
    if (summary.isEmpty())
        return std::nullopt;
    const std::optional<qint64> option =
        SteeringEngine::intField(*object, QStringLiteral("option"));
    return WaitingDecisionSummary{summary, trimmedString(*object, QStringLiteral("reply")),
                                  trimmedString(*object, QStringLiteral("reason")),
                                  option ? std::optional<int>(static_cast<int>(*option))
                                         : std::nullopt};
}

} // namespace pelicarte::WaitingDecisionSummarizer
