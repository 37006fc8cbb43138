/*
 * Checks the functions that carry a dictated request to a dispatch decision: a trailing send
 * keyword is split off, candidates are ordered and capped, two prompts are built, and the model's
 * reply is cut down to a JSON object, parsed and resolved into a plan to route or to create. The
 * tests take that path stage by stage with fixed input and compare whole values, so an extra or
 * reordered item fails. They share a constant server id and a candidate builder, and none relies
 * on another having run.
 */
#include "PelicarteCore/dispatch/DispatchRouter.h"

#include <gtest/gtest.h>

#include <limits>

using namespace pelicarte;
namespace router = pelicarte::DispatchRouter;

namespace {

const QUuid routerServer(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
// The same id in upper case. Prompts and target ids are expected in this form, while QUuid prints
// lower case, so the two spellings must be kept in step by hand.
const QString routerServerText = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");

// The display name falls back to the session id, so a test that gives just a session also sorts by
// it. The three fields left empty here show up as gaps or dashes in the prompt test.
DispatchCandidate routerCandidate(const QString& session, bool preferred = false,
                                  std::optional<qint64> rank = std::nullopt,
                                  std::optional<QString> display = std::nullopt) {
    return {routerServer, session,      std::nullopt, display.value_or(session),
            std::nullopt, std::nullopt, preferred,    rank};
}

QStringList displayNames(const QList<DispatchCandidate>& candidates) {
    QStringList names;
    for (const DispatchCandidate& candidate : candidates)
        names.append(candidate.displayName);
    return names;
}

} // namespace

TEST(DispatchRouter, StripTrailingSendKeyword) {
    // One keyword is removed per call, so "ship it go send" keeps its "go". The keyword needs
    // whitespace before it ("out.send" stays whole) and text before that: a lone "  Send! " is
    // merely trimmed and reported as having no keyword. Punctuation after the keyword goes with
    // it, punctuation before it stays, and Unicode spaces and the ellipsis character count too.
    const struct {
        QString request;
        QString text;
        bool hadKeyword;
    } cases[] = {
        {"  Update the readme. Send.  ", "Update the readme.", true},
        {"deploy to staging\ngo", "deploy to staging", true},
        {"Let's go!", "Let's", true},
        {"send", "send", false},
        {"  Send! ", "Send!", false},
        {"Please submit the form", "Please submit the form", false},
        {"ship it go send", "ship it go", true},
        {"ship it go", "ship it", true},
        {" \n \n\t ", "", false},
        {"check this out.send", "check this out.send", false},
        {"Update the readme, send.", "Update the readme,", true},
        {"Fix it DISPATCH?!", "Fix it", true},
        {"\u00A0Fix it\u3000submit\u2026", "Fix it", true},
        {"..., go", "...,", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(router::stripTrailingSendKeyword(c.request),
                  (router::StrippedRequest{c.text, c.hadKeyword}))
            << c.request.toStdString();
}

TEST(DispatchRouter, RankedCandidates) {
    // The first of two equal ids wins even over a preferred duplicate.
    const QList<DispatchCandidate> duplicates{routerCandidate("api", false, 5, QString("first")),
                                              routerCandidate("api", true, 0, QString("second"))};
    // Duplicates have to be dropped before sorting. Sorting first would lift "second", which is
    // preferred and has rank 0, above "first" and keep the wrong one.
    EXPECT_EQ(displayNames(router::rankedCandidates(duplicates)), QStringList{"first"});

    // The order is preferred, then ascending rank, then the unranked, where the name breaks the
    // tie: Alpha before zeta although zeta was given first.
    const QList<DispatchCandidate> mixed{
        routerCandidate("zeta", false, std::nullopt), routerCandidate("rank3", false, 3),
        routerCandidate("Alpha", false, std::nullopt), routerCandidate("rank0", false, 0),
        routerCandidate("preferred", true, std::nullopt)};
    EXPECT_EQ(displayNames(router::rankedCandidates(mixed)),
              (QStringList{"preferred", "rank0", "rank3", "Alpha", "zeta"}));

    // With equal ranks, names that differ just in case count as equal and keep their input order.
    // A case-sensitive comparison would put "ALPHA" first in both checks, and an unstable sort
    // could shuffle them.
    const QList<DispatchCandidate> caseOnly{routerCandidate("s1", false, 1, QString("alpha")),
                                            routerCandidate("s2", false, 1, QString("Alpha")),
                                            routerCandidate("s3", false, 1, QString("ALPHA"))};
    EXPECT_EQ(displayNames(router::rankedCandidates(caseOnly)),
              (QStringList{"alpha", "Alpha", "ALPHA"}));
    EXPECT_EQ(displayNames(router::rankedCandidates({caseOnly[2], caseOnly[0], caseOnly[1]})),
              (QStringList{"ALPHA", "alpha", "Alpha"}));

    // A candidate without a rank ties with the largest qint64 instead of sorting after it. So "c"
    // leads with the smallest rank, and the name then puts "a" (no rank) before "b" (largest
    // rank).
    const QList<DispatchCandidate> extremes{
        routerCandidate("max", false, std::numeric_limits<qint64>::max(), QString("b")),
        routerCandidate("none", false, std::nullopt, QString("a")),
        routerCandidate("min", false, std::numeric_limits<qint64>::min(), QString("c"))};
    EXPECT_EQ(displayNames(router::rankedCandidates(extremes)), (QStringList{"c", "a", "b"}));

    // The list is capped at 24: 25 and 30 candidates are cut, 24 and 3 pass whole. Ranks equal the
    // input index, so the first candidate given must also come out first.
    for (const auto& [given, kept] : {std::pair{30, 24}, {24, 24}, {25, 24}, {3, 3}}) {
        QList<DispatchCandidate> many;
        for (int i = 0; i < given; ++i)
            many.append(routerCandidate(QString("s%1").arg(i), false, i));
        const QList<DispatchCandidate> ranked = router::rankedCandidates(many);
        EXPECT_EQ(ranked.size(), kept) << given;
        EXPECT_EQ(ranked.first(), many.first());
    }
}

TEST(DispatchRouter, Prompts) {
    const QString system = router::systemPrompt();
    // Counts UTF-8 bytes, where an em dash takes three. This catches a change of length in parts
    // of the prompt that the checks below do not quote.
    EXPECT_EQ(system.toUtf8().size(), 1333);
    EXPECT_TRUE(system.startsWith("You are the request router for Pelicarte, a tool that manages"));
    // The run of four spaces before "brand-new" is part of the expected text; tidying it here
    // breaks the match.
    EXPECT_TRUE(system.contains("3. If the request clearly does not belong to any candidate — it's "
                                "a    brand-new project"));
    EXPECT_TRUE(
        system.contains("\n{\n  \"cleanedRequest\": \"the cleaned-up written request\",\n"));
    EXPECT_TRUE(system.endsWith("(for existing) or newSessionName (for new)."));

    // The request goes in untrimmed, and an empty candidate list is replaced by a sentence telling
    // the model to treat the request as new.
    EXPECT_EQ(router::userPrompt(" fix it ", {}),
              "REQUEST (dictated):\n fix it \n\nCANDIDATE SESSIONS: none. Treat this as a new "
              "request.");

    // Three candidates show how gaps print. An absent value becomes a dash, but an empty string
    // stays empty, so the "Docs" line has two adjacent spaces and ends in one. The quoted id joins
    // server, middle part and session with bars; without a middle part the two bars remain, as in
    // "||web".
    DispatchCandidate full{routerServer, "api", "kc", "API server", "Work", "/srv/api", true, 2};
    DispatchCandidate bare = routerCandidate("web", false, 1, QString("Web"));
    DispatchCandidate empty{routerServer, "doc", std::nullopt, "Docs", "", "", false, {}};
    EXPECT_EQ(router::userPrompt("fix it", {full, bare, empty}),
              "REQUEST (dictated):\nfix it\n\n"
              "CANDIDATE SESSIONS (id — name — workspace — working dir):\n"
              "- \"" +
                  routerServerText +
                  "|kc|api\" — API server [preferred destination] — Work — /srv/api\n"
                  "- \"" +
                  routerServerText +
                  "||web\" — Web — — — —\n"
                  "- \"" +
                  routerServerText + "||doc\" — Docs —  — ");
}

TEST(DispatchRouter, ExtractFirstJSONObject) {
    // Braces are counted outside strings only. An escaped quote does not end a string, but in "\\"
    // the backslash itself is escaped, so the next quote does. A surplus closing brace is left
    // behind, and an object that never closes gives nothing. The result is not checked as JSON:
    // "{curly}" is returned although a valid object follows it.
    const struct {
        QString text;
        std::optional<QString> object;
    } cases[] = {
        {"Sure! ```json\n{\"a\": 1}\n``` done", "{\"a\": 1}"},
        {R"({"a": "}"} tail)", R"({"a": "}"})"},
        {R"({"a": "say \"}\" {"} x)", R"({"a": "say \"}\" {"})"},
        {R"({"a": "\\"}, "b")", R"({"a": "\\"})"},
        {R"(x {"a": {"b": {}}, "c": 2}} y)", R"({"a": {"b": {}}, "c": 2})"},
        {R"({"a": 1)", std::nullopt},
        {"no braces", std::nullopt},
        {R"(use {curly} then {"a": 1})", "{curly}"},
        {"{\"é\u0301\": \"🇫🇷\"}", "{\"é\u0301\": \"🇫🇷\"}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(router::extractFirstJSONObject(c.text), c.object) << c.text.toStdString();
}

TEST(DispatchRouter, ParseResponse) {
    // A null target and an absent session name both parse to an empty optional, and the text
    // before the object is skipped.
    EXPECT_EQ(
        router::parseResponse("Here: {\"cleanedRequest\": \"Fix it.\", \"isNewRequest\": false, "
                              "\"targetSessionId\": null, \"rationale\": \"r\"}"),
        (DispatchLLMResponse{"Fix it.", false, std::nullopt, std::nullopt, "r"}));
    // Types are strict: the string "false" is no boolean, and a numeric rationale rejects the
    // whole reply. So does leaving out isNewRequest.
    for (const char* bad :
         {R"({"cleanedRequest": "x"})", R"({"cleanedRequest": "x", "isNewRequest": "false"})",
          R"({"cleanedRequest": "x", "isNewRequest": false, "rationale": 3})",
          R"({cleanedRequest: "x"})", "nothing"})
        EXPECT_EQ(router::parseResponse(bad), std::nullopt) << bad;
}

TEST(DispatchRouter, ResolvePlan) {
    const DispatchCandidate api = routerCandidate("api");
    const QString apiId = routerServerText + "||api";
    // The padding around the request text makes each row below also check that the plan carries it
    // trimmed to "Fix it.".
    const auto reply = [](bool isNew, std::optional<QString> target, std::optional<QString> name) {
        return DispatchLLMResponse{"  Fix it.\n", isNew, target, name, "because"};
    };
    const auto route = DispatchPlan{DispatchPlan::Route{api, "Fix it.", "because"}};
    const auto createNew = [](std::optional<QString> name) {
        return DispatchPlan{DispatchPlan::CreateNew{name, "Fix it.", "because"}};
    };
    // Routing needs a reply not marked new and a target id equal to a candidate's, character for
    // character. Lower case or a leading space misses and falls back to creating, as does an empty
    // candidate list. A reply marked new wins even over a matching id. Names are trimmed, and a
    // blank one becomes none.
    const struct {
        DispatchLLMResponse response;
        QList<DispatchCandidate> candidates;
        DispatchPlan plan;
    } cases[] = {
        {reply(false, apiId, std::nullopt), {api}, route},
        {reply(true, apiId, " New one "), {api}, createNew("New one")},
        {reply(false, apiId.toLower(), std::nullopt), {api}, createNew(std::nullopt)},
        {reply(false, " " + apiId, "x"), {api}, createNew("x")},
        {reply(false, "", "  \n "), {api}, createNew(std::nullopt)},
        {reply(false, apiId, "Name"), {}, createNew("Name")},
        {reply(false, std::nullopt, std::nullopt), {api}, createNew(std::nullopt)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(router::resolvePlan(c.response, c.candidates), c.plan)
            << c.response.targetSessionId.value_or("-").toStdString();
    // A blank request still routes, with empty text, and an absent rationale is passed on as
    // absent.
    const DispatchLLMResponse blank{" ", false, apiId, std::nullopt, std::nullopt};
    EXPECT_EQ(router::resolvePlan(blank, {api}),
              (DispatchPlan{DispatchPlan::Route{api, "", std::nullopt}}));
}

TEST(DispatchRouter, DraftHandlingDecision) {
    using enum DraftHandlingDecision;
    // Without a draft the time is ignored. With one, 600 seconds still holds and 600.5 replaces,
    // so the limit is inclusive. An unknown time and NaN both hold, which protects the draft when
    // its age cannot be judged.
    const struct {
        bool draft;
        std::optional<double> seconds;
        DraftHandlingDecision decision;
    } cases[] = {
        {false, std::nullopt, deliverNormally},
        {false, 5.0, deliverNormally},
        {true, 600.0, holdRecentlyTyped},
        {true, 600.5, replaceDraftThenRestore},
        {true, std::nullopt, holdRecentlyTyped},
        {true, std::numeric_limits<double>::quiet_NaN(), holdRecentlyTyped},
        {true, std::numeric_limits<double>::infinity(), replaceDraftThenRestore},
    };
    for (const auto& c : cases)
        EXPECT_EQ(router::draftHandlingDecision(c.draft, c.seconds), c.decision)
            << c.draft << " " << c.seconds.value_or(-1);
    for (const DraftHandlingDecision decision :
         {deliverNormally, holdRecentlyTyped, replaceDraftThenRestore})
        EXPECT_EQ(draftHandlingDecisionFromText(draftHandlingDecisionText(decision)), decision);
    EXPECT_EQ(draftHandlingDecisionText(replaceDraftThenRestore), "replaceDraftThenRestore");
    // The lookup is case-sensitive, and unknown or empty text gives no value instead of a default.
    EXPECT_EQ(draftHandlingDecisionFromText("DeliverNormally"), std::nullopt);
    EXPECT_EQ(draftHandlingDecisionFromText(""), std::nullopt);
}
