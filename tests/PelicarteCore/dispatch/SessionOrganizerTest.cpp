/*
 * Pins the pure text handling around the organizer's model calls with fixed inputs and exact
 * outputs; no request is sent. The cases follow the path of the data: session activity or a
 * transcript is condensed and placed in a request, then a reply is stripped of its fence, parsed
 * and resolved to a workspace or a session name. Parsing and resolving are separate steps: parsing
 * reads fields leniently and throws on text that holds no JSON object, while resolving decides
 * whether the result may be used. The last test covers the further decision to push a displayed
 * name to the agent. The tests share no state, so their order does not matter.
 */
#include "PelicarteCore/dispatch/SessionOrganizer.h"
#include "PelicarteCore/dispatch/OpenAIChatError.h"
#include "PelicarteCore/dispatch/SessionRenameReconciler.h"

#include <gtest/gtest.h>

using namespace pelicarte;
namespace organizer = pelicarte::SessionOrganizer;

namespace {

QString repeated(QChar c, qsizetype count) {
    return QString(count, c);
}

// The decodingFailed text a parse throws, or nothing when it does not throw.
template <typename Parse> std::optional<QString> parseFailure(Parse parse, const QString& reply) {
    try {
        parse(reply);
    } catch (const OpenAIChatError& error) {
        // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and
        // would not compile in a function that returns one.
        EXPECT_EQ(error.kind(), OpenAIChatError::Kind::decodingFailed);
        return error.text();
    }
    return std::nullopt;
}

} // namespace

// An opening fence goes together with the rest of its line, so it needs a line break: "```json
// {...}```" on one line keeps its start and loses only the closing fence. A closing fence is
// removed only if the text also begins with one, which is why "{\"a\": 1}\n```" and "text ```"
// come back unchanged.
TEST(SessionOrganizer, StripCodeFence) {
    const struct {
        const char* reply;
        const char* stripped;
    } cases[] = {
        {"```json\n{\"a\": 1}\n```", "{\"a\": 1}"},
        {"  \n\t{\"a\": 1}\n\n ", "{\"a\": 1}"},
        {"{\"a\": 1}\n```", "{\"a\": 1}\n```"},
        {"```", ""},
        {"```json {\"a\": 1}```", "```json {\"a\": 1}"},
        {"```\n{\"a\": 1}\n```\n", "{\"a\": 1}"},
        {"text ```", "text ```"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(organizer::stripCodeFence(QString::fromUtf8(c.reply)),
                  QString::fromUtf8(c.stripped))
            << c.reply;
}

// The command prefix is dropped in either case, then one matching pair of quotes or backticks:
// "\"'both'\" " gives 'both' with its inner quotes kept. A lone quote has no partner and stays,
// while an empty pair leaves an empty name. Runs of blanks, tabs and line breaks become one blank,
// and so does a zero-width space.
TEST(SessionOrganizer, SanitizeName) {
    const QString longWords = QStringLiteral("Pelicarte - ") + QStringList(20, "word").join(' ');
    const struct {
        QString name;
        QString sanitized;
    } cases[] = {
        {"/rename \"Pelicarte - login fix\"", "Pelicarte - login fix"},
        {"  /RENAME 'kcbabysitter - restart'  ", "kcbabysitter - restart"},
        {"`Tessaly - audit`", "Tessaly - audit"},
        {"\"half quoted", "\"half quoted"},
        {"\"'both'\"", "'both'"},
        {"Pelicarte\n-\tlogin   fix", "Pelicarte - login fix"},
        {"\"\"", ""},
        {"\"", "\""},
        {"a\u200Bb", "a b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(organizer::sanitizeName(c.name), c.sanitized) << c.name.toStdString();

    // 120 characters: cut at the last blank within 80 when that keeps at least 40.
    const QString words120 = QStringList(24, "abcd").join(' ') + repeated('x', 1);
    ASSERT_EQ(words120.size(), 120);
    const QString cutAtBlank = organizer::sanitizeName(words120);
    // 16 words take 16 * 4 + 15 = 79 characters, so the last blank within 80 sits right after them
    // and the cut keeps 79.
    EXPECT_EQ(cutAtBlank, QStringList(16, "abcd").join(' '));
    // A blank only near the start: cut at 80, trailing hyphens and blanks removed.
    const QString oneBlank = "ab " + repeated('y', 76) + "--" + repeated('z', 39);
    EXPECT_EQ(organizer::sanitizeName(oneBlank), "ab " + repeated('y', 76));
    EXPECT_LE(organizer::sanitizeName(longWords).size(), 80);
}

// The cut moves back to a blank if at least half the limit survives. With limit 12, "alpha beta g"
// has its last blank at index 10 and becomes "alpha beta"; with limit 10, "a bcdefghi" has one at
// index 1 and is cut hard. Hyphens and blanks are then trimmed at both ends, so "-abcdefghi" ends
// up with nine characters. Text within the limit is returned as it is.
TEST(SessionOrganizer, TruncateAtWordBoundary) {
    const struct {
        QString text;
        qsizetype limit;
        QString result;
    } cases[] = {
        {"short", 10, "short"},
        {"alpha beta gamma", 12, "alpha beta"},
        {"a bcdefghijkl", 10, "a bcdefghi"},
        {"abcd efgh- ij", 11, "abcd efgh"},
        {"-abcdefghijkl", 10, "abcdefghi"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(organizer::truncateAtWordBoundary(c.text, c.limit), c.result)
            << c.text.toStdString();
}

// Activity keeps its end, since the newest output matters there, whereas a transcript keeps both
// its head and its tail. Surrounding blanks are trimmed before lengths are measured, so padding
// neither uses up the limit nor counts as content.
TEST(SessionOrganizer, ActivityAndTranscriptCondensing) {
    const QString activity = repeated('a', 1000) + repeated('b', 6000);
    EXPECT_EQ(organizer::condenseActivity("\n" + activity + "  \n", 6000), repeated('b', 6000));
    // 5990 + 10 + 4 = 6004 characters, so four a's fall off the front. Blanks inside the kept part
    // are left alone.
    EXPECT_EQ(organizer::condenseActivity(repeated('a', 5990) + "          " + "tail", 6000),
              repeated('a', 5986) + "          tail");
    // The last 6000 characters begin with three of the six blanks, and a second trim after the cut
    // removes them, leaving 5997.
    EXPECT_EQ(
        organizer::condenseActivity(repeated('a', 100) + "      " + repeated('b', 5997), 6000),
        repeated('b', 5997));
    // Emoji count as one character each.
    const QString flags = QString("🇫🇷").repeated(10);
    EXPECT_EQ(organizer::condenseActivity(flags, 3), QString("🇫🇷").repeated(3));

    // 39 characters once the padding is trimmed, one short of the 40 that the next line shows to
    // be enough.
    EXPECT_FALSE(organizer::hasEnoughActivity("\n\n" + repeated('a', 39) + "\n\n  "));
    EXPECT_TRUE(organizer::hasEnoughActivity(repeated('a', 40)));
    EXPECT_FALSE(organizer::hasEnoughTranscript(repeated(' ', 80)));

    // 9000 characters fit within the default head and tail together, so nothing is omitted and no
    // marker is added.
    const QString nine = repeated('h', 4500) + repeated('t', 4500);
    EXPECT_EQ(organizer::condenseTranscript(nine, {}), nine);
    // 12000 characters exceed the default 5000 + 5000, so the 2000 m's in the middle give way to
    // the marker.
    const QString twelve = repeated('h', 5000) + repeated('m', 2000) + repeated('t', 5000);
    EXPECT_EQ(organizer::condenseTranscript(twelve, {}),
              repeated('h', 5000) + "\n\n…[middle of the conversation omitted]…\n\n" +
                  repeated('t', 5000));
    // Trimming leaves six characters against 2 + 1 allowed: "ab" and "f" stay. The result is
    // longer than the input, because the marker is not charged to the limits.
    EXPECT_EQ(organizer::condenseTranscript(" abcdef ", {.headCharacters = 2, .tailCharacters = 1}),
              "ab\n\n…[middle of the conversation omitted]…\n\nf");
}

// User contents are compared in full, but the long system prompts are checked by fragments plus
// their size. A deliberate wording change therefore needs its byte count updated too.
TEST(SessionOrganizer, RequestsCarryTheirPromptsAndContent) {
    const OpenAIChatRequest filing =
        organizer::makeFilingRequest("  working on login  ", {"Pelicarte", "Tessaly"});
    EXPECT_EQ(filing.userContent, "Existing workspaces:\n- Pelicarte\n- Tessaly\n\nSession's "
                                  "recent activity:\nworking on login");
    EXPECT_TRUE(filing.systemPrompt.startsWith("You sort terminal sessions into the workspace"));
    EXPECT_TRUE(filing.systemPrompt.contains(
        "clear and confident — the session's topic plainly belongs with that workspace's "
        "name/theme.\n"));
    EXPECT_TRUE(filing.systemPrompt.endsWith(
        "Set \"clear\" to false (and \"workspace\" to null) whenever you are not confident."));
    // The size catches edits outside the fragments checked above. It counts UTF-8 bytes, so an em
    // dash adds three, not one.
    EXPECT_EQ(filing.systemPrompt.toUtf8().size(), 769);

    // One character over the limit shows that the request condenses the activity itself; callers
    // need not do it first.
    const OpenAIChatRequest naming = organizer::makeNamingRequest(repeated('n', 6001));
    EXPECT_EQ(naming.userContent, "Session's recent activity:\n" + repeated('n', 6000));
    EXPECT_TRUE(naming.systemPrompt.contains(
        "exactly:\n\n  \"<Product, program, or client name> - <a few words describing the "
        "purpose>\"\n\n- Start"));
    EXPECT_TRUE(naming.systemPrompt.endsWith(
        "Return only the name itself — do not include the word \"/rename\" or any quotes."));
    EXPECT_EQ(naming.systemPrompt.toUtf8().size(), 1075);

    const OpenAIChatRequest title = organizer::makeTranscriptTitleRequest("  {\"type\":\"user\"} ");
    EXPECT_EQ(
        title.userContent,
        "Conversation transcript (may be trimmed to the start and end):\n{\"type\":\"user\"}");
    EXPECT_TRUE(title.systemPrompt.contains("Read past the machine framing — the JSON keys"));
    EXPECT_TRUE(title.systemPrompt.endsWith(
        "Set \"clear\" to false (and \"name\" to null) whenever you can't tell."));
    EXPECT_EQ(title.systemPrompt.toUtf8().size(), 958);

    for (const OpenAIChatRequest& request : {filing, naming, title}) {
        EXPECT_EQ(request.model, "");
        EXPECT_TRUE(request.requireJSON);
        EXPECT_EQ(request.timeoutSeconds, 25);
        // The three overrides are unset optionals, tested here for presence and not for their
        // value.
        EXPECT_FALSE(request.modelOverride || request.reasoningEffort || request.useCaseOverride);
        EXPECT_FALSE(request.systemPrompt.endsWith('\n'));
    }
}

// Parsing trims the workspace and turns a blank or non-string one into nullopt, but keeps the
// reason's blanks. The "clear" flag accepts true, "TRUE" and 1; "yes" and 0 count as false. A
// field of the wrong type falls back to its default and does not fail the parse.
TEST(SessionOrganizer, FilingRepliesAndTargets) {
    const struct {
        const char* reply;
        organizer::FilingReply parsed;
    } replies[] = {
        {R"({"workspace": "  Pelicarte ", "clear": true, "reason": "login"})",
         {"Pelicarte", true, "login"}},
        {"```json\n{\"workspace\": \"Tessaly\", \"clear\": \"TRUE\"}\n```", {"Tessaly", true, ""}},
        {R"({"workspace": null, "clear": 1, "reason": 7})", {std::nullopt, true, ""}},
        {R"({"workspace": "   ", "clear": 0})", {std::nullopt, false, ""}},
        {R"({"workspace": 3, "clear": "yes", "reason": " r "})", {std::nullopt, false, " r "}},
    };
    for (const auto& c : replies)
        EXPECT_EQ(organizer::parseFilingReply(QString::fromUtf8(c.reply)), c.parsed) << c.reply;

    const QString prose = "I think this belongs in Pelicarte. " + repeated('z', 300);
    // The message quotes at most 200 characters of the reply: here the 35 of the sentence and 165
    // z's.
    EXPECT_EQ(parseFailure(organizer::parseFilingReply, prose),
              "Could not parse JSON out of: " + prose.left(200));
    // Valid JSON is not enough; the top level must be an object.
    EXPECT_EQ(parseFailure(organizer::parseFilingReply, "[1, 2]"),
              "Could not parse JSON out of: [1, 2]");

    const QStringList allowed{"Pelicarte", "Tessaly Client"};
    const struct {
        organizer::FilingReply reply;
        std::optional<QString> current;
        // A target comes back only for a clear reply whose workspace is in the allowed list and
        // differs from the current one. Both comparisons ignore case, and the result takes the
        // list's spelling, so "tessaly client" becomes "Tessaly Client". An empty list can never
        // give a target.
        std::optional<QString> target;
    } targets[] = {
        {{"tessaly client", true, ""}, std::nullopt, "Tessaly Client"},
        {{"tessaly client", true, ""}, "TESSALY CLIENT", std::nullopt},
        {{"tessaly client", true, ""}, "Pelicarte", "Tessaly Client"},
        {{"Elsewhere", true, ""}, std::nullopt, std::nullopt},
        {{"Pelicarte", false, ""}, std::nullopt, std::nullopt},
        {{std::nullopt, true, ""}, std::nullopt, std::nullopt},
    };
    for (const auto& c : targets)
        EXPECT_EQ(organizer::resolveFilingTarget(c.reply, allowed, c.current), c.target)
            << c.reply.workspace.value_or("-").toStdString();
    EXPECT_EQ(organizer::resolveFilingTarget({"Pelicarte", true, ""}, {}, std::nullopt),
              std::nullopt);
}

// The name is sanitized before its first character is checked, otherwise a command could hide
// behind quotes or a prefix: "/rename /compact" first becomes "/compact" and is then refused. A
// slash or exclamation mark matters only at the start, so "Pelicarte !important" passes.
TEST(SessionOrganizer, NamingRepliesResolveToSafeNames) {
    const struct {
        const char* reply;
        std::optional<QString> name;
    } cases[] = {
        {R"({"name": " Pelicarte - login fix ", "clear": true})", "Pelicarte - login fix"},
        {R"({"name": "/rename \"Pelicarte - x\"", "clear": "TRUE"})", "Pelicarte - x"},
        {R"({"name": null, "clear": true})", std::nullopt},
        {R"({"name": "Pelicarte - x", "clear": false})", std::nullopt},
        {R"({"name": "\"\"", "clear": true})", std::nullopt},
        {R"({"name": 5, "clear": true})", std::nullopt},
        // Typed into an agent's prompt these would run a slash or shell command.
        {R"({"name": "/clear", "clear": true})", std::nullopt},
        {R"({"name": "'!rm -rf ~'", "clear": true})", std::nullopt},
        {R"({"name": "/rename /compact", "clear": true})", std::nullopt},
        {R"({"name": "Pelicarte !important", "clear": true})", "Pelicarte !important"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(organizer::resolveName(organizer::parseNamingReply(QString::fromUtf8(c.reply))),
                  c.name)
            << c.reply;

    // Parsing alone leaves the padding on the name, and a missing "clear" counts as false, so an
    // incomplete reply does not rename the session.
    EXPECT_EQ(organizer::parseNamingReply(R"({"name": " padded ", "reason": "why"})"),
              (organizer::NamingReply{" padded ", false, "why"}));
    EXPECT_EQ(parseFailure(organizer::parseNamingReply, "no json here"),
              "Could not parse JSON out of: no json here");
}

// A blank live title or a bare agent name such as "claude code" counts as no name, so the push
// goes ahead; a real title such as "Fixing the tests" is left alone. The displayed name must
// itself be real: not blank, not an agent's name, not the raw session name "api". Unlike
// sanitizeName, this refuses "/rename x" outright and does not strip the prefix.
TEST(SessionRenameReconciler, PushesOnlyARealNameTheAgentLacks) {
    using SessionRenameReconciler::nameToPush;
    const struct {
        QString displayed;
        std::optional<QString> live;
        bool supportsRename;
        std::optional<QString> pushed;
    } cases[] = {
        {"  Pelicarte - login  ", std::nullopt, true, "Pelicarte - login"},
        {"Pelicarte - login", "  ", true, "Pelicarte - login"},
        {"Pelicarte - login", "claude code", true, "Pelicarte - login"},
        {"Pelicarte - login", " Codex ", true, "Pelicarte - login"},
        {"Pelicarte - login", "Fixing the tests", true, std::nullopt},
        {"Pelicarte - login", std::nullopt, false, std::nullopt},
        {"Claude Code", std::nullopt, true, std::nullopt},
        {"GEMINI", std::nullopt, true, std::nullopt},
        {"   ", std::nullopt, true, std::nullopt},
        {"api", std::nullopt, true, std::nullopt},
        {"/clear", std::nullopt, true, std::nullopt},
        {"!make deploy", std::nullopt, true, std::nullopt},
        {"/rename x", std::nullopt, true, std::nullopt},
        {"\"/compact\"", std::nullopt, true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameToPush({.displayedName = c.displayed,
                              .agentLiveTitle = c.live,
                              .rawSessionName = "api",
                              .supportsRename = c.supportsRename}),
                  c.pushed)
            << c.displayed.toStdString();
    // The placeholder differs from the raw session name, so a plain comparison of the two would
    // let it through; it must still not reach the agent.
    EXPECT_EQ(nameToPush({.displayedName = "Untitled tab 1a2b",
                          .agentLiveTitle = std::nullopt,
                          .rawSessionName = "kcssh-1a2b-3c",
                          .supportsRename = true}),
              std::nullopt);
}
