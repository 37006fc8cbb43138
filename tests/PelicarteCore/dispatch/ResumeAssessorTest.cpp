/*
 * Checks how a saved conversation is judged for resuming. An eligibility filter works on the
 * listed title, age and message count; a phrase search can then decide from the transcript's tail;
 * otherwise a request is built for the model and its reply is parsed into a verdict. The tests
 * take these stages separately, and no model is called. Verdicts are compared as whole values,
 * including their source.
 */
#include "PelicarteCore/dispatch/ResumeAssessor.h"

#include <gtest/gtest.h>

#include <limits>

using namespace pelicarte;

namespace {

// One conversation as the resume launcher lists it in its script form.
KCRScriptParser::Entry listedConversation(const QString& title, const QString& subtitle) {
    // Goes through the real parser instead of filling in an entry, so age and message count are
    // read from the subtitle text just as in a real listing.
    const QList<KCRScriptParser::Entry> entries = KCRScriptParser::parse(
        "## 1. " + title + "\n# " + subtitle + "\nkcr 0f8fad5b-d9cb-469f-a165-70867728950e\n");
    // An ASSERT cannot be used in a function that returns a value. If parsing gives nothing,
    // value(0) returns a default entry instead of reading out of range.
    EXPECT_EQ(entries.size(), 1);
    return entries.value(0);
}

// The verdict is the same for each phrase; the reason does not quote what matched.
const ResumeAssessment usageLimitVerdict{
    true, QStringLiteral("Stopped at a usage limit — it likely has more to do."),
    ResumeConfidence::high, ResumeSignalSource::usageLimit};

} // namespace

TEST(ResumeAssessor, Eligibility) {
    const double week = ResumeAssessor::defaultRecencyCutoffSeconds;
    const double unbounded = std::numeric_limits<double>::infinity();
    // "done" is matched as a prefix in any case, so "Donezo" is ruled out too, while "Don't"
    // differs at its fourth character. The cutoff is inclusive: a week is 604800 seconds, and
    // 604801 is too old. An unknown age fails a finite cutoff but passes an infinite one. One
    // message is too few, two are enough, and an unknown count passes.
    const struct {
        QString title;
        QString subtitle;
        double cutoff;
        bool eligible;
    } cases[] = {
        {"Fix the login flow", "2 hours ago · 14 msgs", week, true},
        {"done: login flow", "2 hours ago · 14 msgs", week, false},
        {"  DONE login flow", "2 hours ago · 14 msgs", week, false},
        {"Donezo cleanup", "2 hours ago · 14 msgs", week, false},
        {"Don't stop", "2 hours ago · 14 msgs", week, true},
        {"Fix the login flow", "2 hours ago · 14 msgs · entry: sdk-cli", week, false},
        {"Fix the login flow", "604800 seconds ago · 14 msgs", week, true},
        {"Fix the login flow", "604801 seconds ago · 14 msgs", week, false},
        {"Fix the login flow", "3 weeks ago · 14 msgs", week, false},
        {"Fix the login flow", "3 weeks ago · 14 msgs", unbounded, true},
        {"Fix the login flow", "14 msgs", week, false},
        {"Fix the login flow", "14 msgs", unbounded, true},
        {"Fix the login flow", "2 hours ago · 1 msgs", week, false},
        {"Fix the login flow", "2 hours ago · 2 msgs", week, true},
        {"Fix the login flow", "2 hours ago", week, true},
        {"Fix the login flow", "just now · 3 messages", week, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResumeAssessor::isEligible(listedConversation(c.title, c.subtitle), c.cutoff),
                  c.eligible)
            << c.title.toStdString() << " / " << c.subtitle.toStdString();
}

TEST(ResumeAssessor, EveryUsageLimitPhraseDecidesCheaply) {
    const char* phrases[] = {"hit your limit",         "You've hit your",   "usage limit",
                             "rate limit exceeded",    "rate-limited",      "quota exceeded",
                             "resource exhausted",     "too many requests", "rate limit reached",
                             "you've reached your",    "usage cap",         "overloaded",
                             "please try again later", "try again in",      "insufficient_quota",
                             "429 too many requests"};
    for (const char* phrase : phrases) {
        // The phrase sits inside a JSON line with text on both sides, so it has to be found as a
        // substring.
        const QString tail = QString("{\"text\": \"Sorry, ") + phrase + " — stopping.\"}";
        EXPECT_EQ(ResumeAssessor::cheapAssessment(tail), usageLimitVerdict) << phrase;
    }
    // Matching is case-sensitive: "you've hit your" alone fails, but with "limit" added it
    // contains the phrase "hit your limit". Text before the omission marker does not count, so an
    // old limit message followed by a normal ending decides nothing. In the row with two markers
    // that does decide, "try again in" stands after both.
    const struct {
        QString tail;
        bool decided;
    } cases[] = {
        {"All tests pass. Done.", false},
        {"you've hit your", false},
        {"you've hit your limit for today", true},
        {"Usage Limit", false},
        {"usage limit\n…[middle of the conversation omitted]…\nAll done, thanks!", false},
        {"done\n[middle of the conversation omitted]\nok\n[middle of the conversation omitted]\n"
         "Overloaded",
         false},
        {"[middle of the conversation omitted] overloaded [middle of the conversation omitted] "
         "try again in 5 minutes",
         true},
        {"[middle of the conversation omitted]", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResumeAssessor::cheapAssessment(c.tail).has_value(), c.decided)
            << c.tail.toStdString();
}

TEST(ResumeAssessor, AssessmentRequest) {
    const OpenAIChatRequest request = ResumeAssessor::makeAssessmentRequest("  {\"a\":1}\n");
    // The transcript is inserted as it is, with its outer whitespace and final newline.
    EXPECT_EQ(request.userContent,
              "Conversation transcript (trimmed to the start and end):\n  {\"a\":1}\n");
    EXPECT_EQ(request.model, "");
    EXPECT_TRUE(request.requireJSON);
    EXPECT_EQ(request.timeoutSeconds, 25);
    // Tests whether the overrides are present, not what they hold, so even an empty string would
    // fail.
    EXPECT_FALSE(request.modelOverride || request.reasoningEffort || request.useCaseOverride);
    const QString& prompt = request.systemPrompt;
    // The byte count guards the wording between the quoted pieces; the three spaces before "just
    // stops" below belong to the text.
    EXPECT_EQ(prompt.toUtf8().size(), 1341);
    EXPECT_TRUE(prompt.startsWith("You judge whether a saved coding-assistant conversation was "
                                  "INTERRUPTED in the middle of an unfinished task — so"));
    EXPECT_TRUE(prompt.contains(
        "- the assistant was partway through a multi-step job and the transcript   just stops,\n"));
    EXPECT_TRUE(prompt.contains("Reply with STRICT JSON and nothing else:\n{\"unfinished\": "
                                "true|false, \"reason\": \"<one short, plain sentence>\", "
                                "\"confidence\": \"high\"|\"medium\"|\"low\"}\n"));
    EXPECT_TRUE(prompt.endsWith("When unsure, lower the confidence."));
}

TEST(ResumeAssessor, ParsesTheModelsVerdict) {
    using enum ResumeConfidence;
    // The parser is lenient with values. True, "true" and 1 all mean unfinished, but "yes" does
    // not. Confidence ignores case, and an unknown word or a number falls to low. Reasons are
    // trimmed; a blank one is dropped, as is the reason of a finished conversation. Without a JSON
    // object there is no verdict, and an array does not count as one. Of these rows just the
    // unfinished one with high confidence is actionable: medium is not enough.
    const struct {
        const char* reply;
        std::optional<ResumeAssessment> verdict;
        bool actionable;
    } cases[] = {
        {R"({"unfinished": "true", "confidence": "HIGH", "reason": " Cut off mid-refactor. "})",
         ResumeAssessment{true, "Cut off mid-refactor.", high, ResumeSignalSource::aiJudgment},
         true},
        {R"({"unfinished": true, "confidence": "sure", "reason": "x"})",
         ResumeAssessment{true, "x", low, ResumeSignalSource::aiJudgment}, false},
        {R"({"unfinished": 1, "confidence": "Medium", "reason": "  "})",
         ResumeAssessment{true, std::nullopt, medium, ResumeSignalSource::aiJudgment}, false},
        {R"({"unfinished": false, "confidence": "high", "reason": "It finished."})",
         ResumeAssessment{false, std::nullopt, high, ResumeSignalSource::aiJudgment}, false},
        {"```json\n{\"unfinished\": \"yes\", \"confidence\": 3}\n```",
         ResumeAssessment{false, std::nullopt, low, ResumeSignalSource::aiJudgment}, false},
        {"It looks unfinished to me.", std::nullopt, false},
        {"```\nnot json\n```", std::nullopt, false},
        {"[true]", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const std::optional<ResumeAssessment> verdict =
            ResumeAssessor::parseAssessmentReply(c.reply);
        EXPECT_EQ(verdict, c.verdict) << c.reply;
        // An absent verdict counts as not actionable, and the left operand keeps it from being
        // dereferenced.
        EXPECT_EQ(verdict && verdict->isActionable(), c.actionable) << c.reply;
    }
}

TEST(ResumeAssessor, EnumsAndTheIndeterminateVerdict) {
    EXPECT_EQ(ResumeAssessment::indeterminate(),
              (ResumeAssessment{false, std::nullopt, ResumeConfidence::low,
                                ResumeSignalSource::indeterminate}));
    EXPECT_FALSE(ResumeAssessment::indeterminate().isActionable());
    // Each value must survive the trip to text and back, so a new enum value has to be added to
    // both directions and to this list.
    for (const ResumeConfidence c :
         {ResumeConfidence::high, ResumeConfidence::medium, ResumeConfidence::low})
        EXPECT_EQ(resumeConfidenceFromText(resumeConfidenceText(c)), c);
    for (const ResumeSignalSource s :
         {ResumeSignalSource::usageLimit, ResumeSignalSource::aiJudgment,
          ResumeSignalSource::indeterminate})
        EXPECT_EQ(resumeSignalSourceFromText(resumeSignalSourceText(s)), s);
    EXPECT_EQ(resumeSignalSourceText(ResumeSignalSource::usageLimit), "usageLimit");
    // These lookups want the exact spelling, although the reply parser above accepts "HIGH". Each
    // string is tried on both enums.
    for (const char* text : {"High", "", "usagelimit", "ai judgment"}) {
        EXPECT_EQ(resumeConfidenceFromText(text), std::nullopt) << text;
        EXPECT_EQ(resumeSignalSourceFromText(text), std::nullopt) << text;
    }
}
