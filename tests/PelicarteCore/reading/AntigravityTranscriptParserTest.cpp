#include "PelicarteCore/reading/AntigravityTranscriptParser.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/reading/ReadingSecretRedactor.h"
#include "TranscriptFixtures.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing::transcripts;

namespace {

Described antigravityParsed(const QByteArray& text) {
    return describe(AntigravityTranscriptParser::parse(QString::fromUtf8(text)));
}

QJsonValue antigravityValue(const QByteArray& json) {
    return QJsonDocument::fromJson("[" + json + "]").array().at(0);
}

int antigravityLoggedCount() {
    int lines = 0;
    for (const DiagnosticEntry& entry : DiagnosticLog::shared().snapshot()) {
        if (entry.category == QLatin1String("reading") && entry.message.startsWith("antigravity"))
            ++lines;
    }
    return lines;
}

} // namespace

TEST(AntigravityTranscriptParser, ReadsTheTranscript) {
    const QByteArray transcript = fixture("antigravity-transcript.jsonl");
    const QString token = "ghp_8fJ2kLmN0pQrS4tUvWxY6zA1bC3dE5fG7hI9";
    const QString push =
        ReadingSecretRedactor::redact("git push https://x:" + token + "@github.com/dev/tool.git");
    ASSERT_FALSE(push.contains(token));
    const Described expected{
        "0 user 2026-12-17T11:00:03.250Z | Add a --verbose flag to the CLI | reasoning [] | tools "
        "[]",
        "1 assistant 2026-12-17T11:00:12.400Z | Added `--verbose`; it prints each file as it is "
        "processed. | reasoning [I'll check how arguments are parsed.] | tools "
        "[view_file(/home/dev/tool/cli.py), grep_search(add_argument), tool(python -m tool "
        "--help), run_command]",
        // A real request keeps its "[keepalive]"; the user's text is shown as typed.
        "2 user 2026-12-17T11:01:00.000Z | Now push it with "
        "GITHUB_TOKEN=ghp_8fJ2kLmN0pQrS4tUvWxY6zA1bC3dE5fG7hI9 [keepalive] | reasoning [] | tools "
        "[]",
        "3 assistant 2026-12-17T11:01:09.000Z | Pushed to main. | reasoning [Pushing.] | tools "
        "[run_command(" +
            push.toStdString() + ")]"};
    EXPECT_EQ(antigravityParsed(transcript), expected);
    EXPECT_EQ(antigravityParsed(QByteArray(transcript).replace("\n", "\r\n")), expected);
    EXPECT_EQ(describe(AntigravityTranscriptParser::parse(QByteArrayView(transcript))), expected);
}

TEST(AntigravityTranscriptParser, SkipsDamagedLinesAndLogsTheirCount) {
    const QByteArray transcript = fixture("antigravity-transcript.jsonl");
    const QByteArray extra =
        R"({"type":"USER_INPUT","content":"<USER_REQUEST>lost</USER_REQUEST>"})";
    const QByteArray large =
        R"({"type":"TOOL_RESULT","content":")" + QByteArray(5 << 20, 'r') + "\"}";
    const Damaged damaged = damage(transcript, extra, large);
    const Described clean = antigravityParsed(transcript);

    DiagnosticLog::shared().clear();
    EXPECT_EQ(antigravityParsed(damaged.text), clean);
    EXPECT_EQ(describe(AntigravityTranscriptParser::parse(QByteArrayView(damaged.text))), clean);
    EXPECT_EQ(antigravityLoggedCount(), 2);
    EXPECT_EQ(DiagnosticLog::shared().snapshot().last().message,
              QStringLiteral("antigravity transcript: skipped %1 unreadable lines")
                  .arg(damaged.unreadable));
}

TEST(AntigravityTranscriptParser, UserRequests) {
    struct Case {
        QByteArray content;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {R"("<USER_REQUEST>  fix it \n</USER_REQUEST>\nmore")", "fix it"},
        {R"("before <USER_REQUEST> fix it")", "before <USER_REQUEST> fix it"},
        {R"("</USER_REQUEST> x <USER_REQUEST>")", "</USER_REQUEST> x <USER_REQUEST>"},
        {R"("<USER_REQUEST></USER_REQUEST>")", std::nullopt},
        {R"("[keepalive] \n [keepalive]")", std::nullopt},
        {R"("<USER_REQUEST>[keepalive]</USER_REQUEST>")", std::nullopt},
        {R"("ping [keepalive] now")", "ping [keepalive] now"},
        {R"(7)", std::nullopt},
        {R"(null)", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        EXPECT_EQ(AntigravityTranscriptParser::userRequestText(antigravityValue(c.content)),
                  c.text);
    }
}

TEST(AntigravityTranscriptParser, RecordCases) {
    struct Case {
        const char* name;
        QByteArray text;
        Described expected;
    };
    const Case cases[] = {
        {"blank", "\n \n", {}},
        {"text with two calls, then text only",
         R"({"type":"PLANNER_RESPONSE","content":"The parser splits arguments by hand.\n\nQuoted values break apart.","tool_calls":[{"name":"a"},{"name":"b","args":{"path":"p"}}]})"
         "\n"
         R"({"type":"PLANNER_RESPONSE","content":"Done."})",
         {"0 assistant - | The parser splits arguments by hand.\n\nQuoted values break apart. | "
          "reasoning [] | tools []",
          "1 assistant - | Done. | reasoning [] | tools [a, b(p)]"}},
        {"a result names no call: it goes only to the one call of an answer",
         R"({"type":"PLANNER_RESPONSE","content":"","tool_calls":[{"name":"a"},{"name":"b"}]})"
         "\n"
         R"({"type":"TOOL_RESULT","content":"whose?"})"
         "\n"
         R"({"type":"PLANNER_RESPONSE","content":"","tool_calls":[{"name":"c"}]})"
         "\n"
         R"({"type":"TOOL_RESULT","content":"from c"})"
         "\n"
         R"({"type":"TOOL_RESULT","content":"again"})"
         "\n"
         R"({"type":"PLANNER_RESPONSE","content":"Done."})",
         {"0 assistant - | Done. | reasoning [] | tools [a, b, c -> from c]"}},
        {"no type, a number type, other types",
         R"({"content":"x"})"
         "\n"
         R"({"type":5,"content":"x"})"
         "\n"
         R"({"type":"CHECKPOINT","content":"x"})",
         {}},
        {"padded lines and a last line without line feed",
         "  \t"
         R"({"type":"USER_INPUT","created_at":"2026-12-17T11:00:00Z","content":"hi"})"
         "  \n\n"
         R"({"type":"USER_INPUT","content":"again"})",
         {"0 user 2026-12-17T11:00:00.000Z | hi | reasoning [] | tools []",
          "1 user - | again | reasoning [] | tools []"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(antigravityParsed(c.text), c.expected);
    }
}

// Long transcripts are read in chunks on several threads; a result still meets the call of the
// answer that ended the chunk before it.
TEST(AntigravityTranscriptParser, ResultsMeetTheirCallsAcrossChunks) {
    const QByteArray transcript = fixture("antigravity-transcript.jsonl");
    const Copies long_ =
        copies(transcript, AntigravityTranscriptParser::parse(QString::fromUtf8(transcript)));
    EXPECT_EQ(antigravityParsed(long_.text), long_.expected);

    struct Case {
        const char* name;
        QByteArray calls;
        std::string tools;
    };
    const Case cases[] = {
        {"one call", R"([{"name":"c"}])", "[c -> from c]"},
        {"two calls", R"([{"name":"c"},{"name":"d"}])", "[c, d]"},
    };
    const QByteArray user = R"({"type":"USER_INPUT","content":"go","pad":")";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first chunk ends after the answer, which begins just before the chunk's size.
        const QByteArray text =
            QByteArrayList{
                user + QByteArray(ReadingLineChunks::chunkUnits - 10 - user.size(), 'p') + "\"}",
                R"({"type":"PLANNER_RESPONSE","content":"","tool_calls":)" + c.calls + "}",
                R"({"type":"TOOL_RESULT","content":"from c"})",
                R"({"type":"PLANNER_RESPONSE","content":"Done."})"}
                .join('\n');
        ASSERT_EQ(ReadingLineChunks::split(QByteArrayView(text)).size(), 2);
        const Described expected{"0 user - | go | reasoning [] | tools []",
                                 "1 assistant - | Done. | reasoning [] | tools " + c.tools};
        EXPECT_EQ(antigravityParsed(text), expected);
        EXPECT_EQ(describe(AntigravityTranscriptParser::parse(QByteArrayView(text))), expected);
    }
}

TEST(AntigravityTranscriptParser, ToolCalls) {
    const QList<ReadingToolDescriptor> calls =
        AntigravityTranscriptParser::toolCallDescriptors(antigravityValue(
            R"([{"args":{"path":"p"}},{"name":" view ","args":{"file_path":" ","command":"ls"}},{"name":"x","args":"cmd"},3,{"name":"y","args":{"query":["q"]}}])"));
    EXPECT_EQ(calls,
              QList<ReadingToolDescriptor>(
                  {{"tool", "p"}, {"view", "ls"}, {"x", std::nullopt}, {"y", std::nullopt}}));
    EXPECT_TRUE(AntigravityTranscriptParser::toolCallDescriptors(antigravityValue("{}")).isEmpty());
}
