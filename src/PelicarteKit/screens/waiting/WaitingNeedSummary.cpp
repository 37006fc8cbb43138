/*
 * Turns a session's classified state, and where useful the tail of its screen, into a headline, a
 * detail and an optional quote for its card. waitingNeedSummary() picks the branch by state alone;
 * the tail can refine the wording or add a quote but never changes the branch. A decision goes on
 * through decisionNeed() to promptNeed(), which words it by the kind of prompt found. The
 * functions keep no state between calls apart from one constant text.
 */
#include "PelicarteKit/screens/waiting/WaitingNeedSummary.h"

#include "PelicarteCore/status/ActivityLines.h"
#include "PelicarteCore/status/AwaitingPrompt.h"

namespace pelicarte {

namespace {

using SessionStatus::WaitingPromptKind;

// Built on first use and shared by the two places that word a decision in general terms, so their
// cards read the same.
const QString& genericDecisionDetail() {
    static const QString text = QStringLiteral(
        "The assistant is paused on a prompt and needs you to respond before it can keep going.");
    return text;
}

// No tail means no quote. A tail that is present, even an empty one, is passed on, and the result
// may still be no quote.
std::optional<QString> activityQuote(const std::optional<QString>& tail) {
    return tail ? SessionStatus::recentActivityQuote(*tail) : std::nullopt;
}

// The choice rests on the quote and not on the tail: the first detail announces something from the
// screen, so it is used only when there is a quote to show. A tail that yields none gets the same
// wording as no tail at all.
WaitingNeedSummary unclearNeed(const std::optional<QString>& tail) {
    std::optional<QString> quote = activityQuote(tail);
    if (quote)
        return {QStringLiteral("Status unclear"),
                QStringLiteral("We couldn't tell what this session is doing. Here's the most "
                               "recent thing on its screen — open it to check, or close it if "
                               "you're done."),
                std::move(quote)};
    return {QStringLiteral("Status unclear"),
            QStringLiteral("We couldn't tell what this session is doing, and there's nothing "
                           "recent on its screen. Open it to check, or close it if you're done."),
            std::nullopt};
}

// The kind selects the wording, while the quote passes through unchanged in every case, including
// when it is absent.
WaitingNeedSummary promptNeed(WaitingPromptKind kind, std::optional<QString> quote) {
    switch (kind) {
    case WaitingPromptKind::toolPermission:
        return {QStringLiteral("Asking permission to run something"),
                QStringLiteral("The assistant paused to ask whether it can run a command or use "
                               "a tool. Choose an option below to let it continue."),
                std::move(quote)};
    case WaitingPromptKind::yesNo:
        return {QStringLiteral("Waiting on a yes or no"),
                QStringLiteral("The assistant asked a yes-or-no question and won't move until "
                               "you answer it."),
                std::move(quote)};
    case WaitingPromptKind::rateLimit:
        return {QStringLiteral("Hit a usage limit"),
                QStringLiteral("This session ran into a usage limit. It's paused until the limit "
                               "resets or you switch it to another account."),
                std::move(quote)};
    case WaitingPromptKind::pressAnyKey:
        return {QStringLiteral("Waiting for a key press"),
                QStringLiteral("Something on screen is paused waiting for a single key press — "
                               "often a long output you need to page through."),
                std::move(quote)};
    // An unclassified prompt still needs an answer, so it leaves the switch for the general
    // wording below and keeps its quote.
    case WaitingPromptKind::other:
        break;
    }
    return {QStringLiteral("Needs a decision"), genericDecisionDetail(), std::move(quote)};
}

// The state has already settled that a decision is needed, so a missing tail or an unrecognised
// prompt only makes the text less specific. Both give the general wording without a quote; a
// recognised prompt of kind "other" gives the same wording with the prompt's own quote.
WaitingNeedSummary decisionNeed(const std::optional<QString>& tail) {
    const auto prompt = tail ? SessionStatus::awaitingPrompt(*tail) : std::nullopt;
    if (!prompt)
        return {QStringLiteral("Needs a decision"), genericDecisionDetail(), std::nullopt};
    return promptNeed(prompt->kind, prompt->quote);
}

} // namespace

WaitingNeedSummary waitingNeedSummary(std::optional<AwaitingState> state,
                                      const std::optional<QString>& scrollbackTail) {
    // This check guards the dereference in the switch below. Having no state is a case of its own,
    // unlike a busy or dropped session.
    if (!state)
        return unclearNeed(scrollbackTail);
    switch (*state) {
    case AwaitingState::agentBusy:
        // The tail is ignored here, so the card shows no quote even when the screen has text.
        return {QStringLiteral("Still working"),
                QStringLiteral("The assistant is mid-task on this one — nothing needed from you "
                               "yet."),
                std::nullopt};
    case AwaitingState::agentAwaitingDecision:
        return decisionNeed(scrollbackTail);
    case AwaitingState::agentReady:
        // Unlike a decision, this quotes recent activity and doesn't look for a prompt in the
        // tail.
        return {QStringLiteral("Ready for your next step"),
                QStringLiteral("The assistant finished what it was doing and is waiting for your "
                               "next instruction."),
                activityQuote(scrollbackTail)};
    case AwaitingState::agentReadyUserTyping:
        return {QStringLiteral("You left a message half-typed"),
                QStringLiteral("There's an unfinished message in this session — send it, or "
                               "replace it with something new below."),
                std::nullopt};
    // Leaves the switch for the dropped-connection text, which also ignores the tail.
    case AwaitingState::shellAfterAgent:
        break;
    }
    return {QStringLiteral("Connection dropped"),
            QStringLiteral("The link to this session dropped or the assistant quit. Reopen it to "
                           "reconnect."),
            std::nullopt};
}

} // namespace pelicarte
