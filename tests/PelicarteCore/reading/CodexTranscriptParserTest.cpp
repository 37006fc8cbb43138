#include "PelicarteCore/reading/CodexTranscriptParser.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/reading/ReadingSecretRedactor.h"
#include "TranscriptFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing::transcripts;

namespace {

Described codexParsed(const QByteArray& text) {
    return describe(CodexTranscriptParser::parse(QString::fromUtf8(text)));
}

QJsonObject codexObject(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

QByteArray codexItem(const QByteArray& payload, const QByteArray& time = "2026-12-17T10:00:00Z") {
    return R"({"type":"response_item","timestamp":")" + time + R"(","payload":)" + payload + "}\n";
}

// The "reading" lines written since the log was cleared.
QStringList readingLogLines() {
    QStringList lines;
    for (const DiagnosticEntry& entry : DiagnosticLog::shared().snapshot()) {
        if (entry.category == QLatin1String("reading"))
            lines << entry.message;
    }
    return lines;
}

} // namespace

TEST(CodexTranscriptParser, ReadsTheRollout) {
    const QByteArray rollout = fixture("codex-rollout.jsonl");
    const QString maskedCurl = ReadingSecretRedactor::redact(
        "curl -s -H 'Authorization: Bearer sk-proj-Zq81Hc2LmWx90PaTe4Rv77Ks' "
        "https://api.example.com/v1/status");
    ASSERT_FALSE(maskedCurl.contains("sk-proj-Zq81"));
    const Described expected{
        "0 user 2026-12-17T10:00:04.310Z | Fix the failing test in tests/test_parser.py\nIt broke "
        "after the CRLF change. | reasoning [] | tools []",
        "1 assistant 2026-12-17T10:00:17.880Z | The test failed because `split_lines` kept the "
        "carriage returns. It now uses `splitlines()`, and both tests pass. | reasoning [**Running "
        "the tests first**\n\nI want to see the failure before touching the parser. / Reading "
        "split_lines / Let me look at the parser.] | tools [shell(pytest -q tests/test_parser.py) "
        "-> "
        "F.\n1 failed, 1 passed, read_file(src/parser.py) -> def split_lines(text):\n    return "
        "text.split('\\n'), apply_patch -> Success. Updated the following files:\nM src/parser.py, "
        "shell(pytest -q), shell(" +
            maskedCurl.toStdString() + ")]"};
    EXPECT_EQ(codexParsed(rollout), expected);
    EXPECT_EQ(codexParsed(QByteArray(rollout).replace("\n", "\r\n")), expected);
    EXPECT_EQ(describe(CodexTranscriptParser::parse(QByteArrayView(rollout))), expected);
}

// Written by Codex itself for one shell call: the call shows what the command printed, without
// the facts of the run that Codex puts before it.
TEST(CodexTranscriptParser, ReadsTheOutputOfAShellCall) {
    const Described parsed = codexParsed(fixture("codex-rollout-made.jsonl"));
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[1], "1 assistant 2026-12-19T17:14:40.795Z | Created newfile.txt. | reasoning "
                         "[] | tools [exec_command(touch newfile.txt && echo made) -> made]");
}

// An output's value as Codex writes it, and what its call shows of it.
TEST(CodexTranscriptParser, ToolOutputs) {
    const struct {
        const char* name;
        QByteArray output;
        QString shown;
    } cases[] = {
        {"plain text", R"("ok\n")", "ok\n"},
        {"text parts", R"([{"type":"input_text","text":"a"},{"type":"image"}])", "a"},
        {"the shell tool's wrapper",
         R"("{\"output\":\"F.\\n1 failed\",\"metadata\":{\"exit_code\":1}}")", "F.\n1 failed"},
        {"the wrapper cut short inside an escape", R"("{\"output\":\"ab\\u00")", "ab"},
        {"the wrapper cut short after its output", R"("{\"output\":\"ab\",\"metadata\":{\"exi")",
         "ab"},
        {"exec_command's run facts",
         R"("Chunk ID: 5f\nWall time: 0.1 seconds\nProcess exited with code 2\nOutput:\nno such file\n")",
         "no such file\n"},
        {"run facts without an output line", R"("Chunk ID: 5f\nWall time: 0.1 seconds")",
         "Chunk ID: 5f\nWall time: 0.1 seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonValue value = QJsonDocument::fromJson("[" + c.output + "]").array().at(0);
        ASSERT_FALSE(value.isUndefined());
        EXPECT_EQ(CodexTranscriptParser::toolOutput(value), c.shown);
    }
    const QByteArray huge(1 << 20, 'x');
    // An output of a megabyte is read only as far as its call shows it.
    const QList<ReadingMessage> long_ = CodexTranscriptParser::parse(QString::fromLatin1(
        codexItem(R"({"type":"function_call","name":"shell","call_id":"c1"})") +
        codexItem(R"({"type":"function_call_output","call_id":"c1","output":")" + huge + "\"}") +
        codexItem(R"({"type":"message","role":"assistant","content":"Done."})")));
    ASSERT_EQ(long_.size(), 1);
    ASSERT_EQ(long_[0].toolActivity.size(), 1);
    EXPECT_EQ(long_[0].toolActivity[0].output(), QString(160, u'x') + u'…');
}

TEST(CodexTranscriptParser, SkipsDamagedLinesAndLogsTheirCount) {
    const QByteArray rollout = fixture("codex-rollout.jsonl");
    const QByteArray extra =
        codexItem(R"({"type":"message","role":"user","content":"lost prompt"})").trimmed();
    const QByteArray large =
        codexItem(R"({"type":"function_call_output","call_id":"c","output":")" +
                  QByteArray(5 << 20, 'o') + "\"}")
            .trimmed();
    const Damaged damaged = damage(rollout, extra, large);
    const Described clean = codexParsed(rollout);

    DiagnosticLog::shared().clear();
    EXPECT_EQ(codexParsed(damaged.text), clean);
    EXPECT_EQ(describe(CodexTranscriptParser::parse(QByteArrayView(damaged.text))), clean);
    const QString line =
        QStringLiteral("codex transcript: skipped %1 unreadable lines").arg(damaged.unreadable);
    EXPECT_EQ(readingLogLines(), QStringList({line, line}));

    DiagnosticLog::shared().clear();
    codexParsed(rollout);
    EXPECT_TRUE(readingLogLines().isEmpty());

    // Bytes read from disk that are not UTF-8 inside a record's text make the record unreadable.
    const QByteArray broken =
        codexItem("{\"type\":\"message\",\"role\":\"user\",\"content\":\"caf\xe9 \xff\"}");
    EXPECT_TRUE(CodexTranscriptParser::parse(QByteArrayView(broken)).isEmpty());
}

// A rollout long enough to be read on several threads reads as its parts do, in order.
TEST(CodexTranscriptParser, ReadsALongRolloutAsItsParts) {
    const QByteArray rollout = fixture("codex-rollout.jsonl");
    const Copies long_ = copies(rollout, CodexTranscriptParser::parse(QString::fromUtf8(rollout)));
    EXPECT_EQ(codexParsed(long_.text), long_.expected);
    EXPECT_EQ(describe(CodexTranscriptParser::parse(QByteArrayView(long_.text))), long_.expected);
}

TEST(CodexTranscriptParser, RecordCases) {
    struct Case {
        const char* name;
        QByteArray text;
        Described expected;
    };
    const QString noTime = "-";
    const Case cases[] = {
        {"blank", " \n\n\t\n", {}},
        {"other record types",
         R"({"type":"event_msg","payload":{"type":"message","role":"user","content":"x"}})",
         {}},
        {"payload not an object", R"({"type":"response_item","payload":"x"})", {}},
        {"role neither user nor assistant",
         codexItem(R"({"type":"message","role":"developer","content":"x"})"),
         {}},
        {"two text parts, an empty one and an image",
         codexItem(
             R"({"type":"message","role":"user","content":[{"type":"input_text","text":"A"},{"type":"input_text","text":""},{"type":"input_image","image_url":"u"},{"type":"input_text","text":"B"}]})"),
         {"0 user 2026-12-17T10:00:00.000Z | A\nB | reasoning [] | tools []"}},
        {"only an image",
         codexItem(
             R"({"type":"message","role":"user","content":[{"type":"input_image","text":"x"}]})"),
         {}},
        {"preamble after blank lines",
         codexItem(R"({"type":"message","role":"user","content":"\n\n<environment_context>x"})"),
         {}},
        {"marker further on",
         codexItem(R"({"type":"message","role":"user","content":"  see <environment_context>  "})"),
         {"0 user 2026-12-17T10:00:00.000Z | see <environment_context> | reasoning [] | tools []"}},
        {"whitespace prompt",
         codexItem(R"({"type":"message","role":"user","content":" \n "})"),
         {}},
        {"no time, a number as time",
         R"({"type":"response_item","payload":{"type":"message","role":"user","content":"a"}})"
         "\n"
         R"({"type":"response_item","timestamp":5,"payload":{"type":"message","role":"user","content":"b"}})",
         {"0 user - | a | reasoning [] | tools []", "1 user - | b | reasoning [] | tools []"}},
        {"reasoning without summaries, then outputs",
         codexItem(R"({"type":"reasoning","summary":[]})") + codexItem(R"({"type":"reasoning"})") +
             codexItem(R"({"type":"function_call_output","output":"x"})") +
             codexItem(R"({"type":"message","role":"assistant","content":"Done."})"),
         {"0 assistant 2026-12-17T10:00:00.000Z | Done. | reasoning [] | tools []"}},
        {"unnamed calls",
         codexItem(R"({"type":"local_shell_call"})") +
             codexItem(R"({"type":"function_call","name":"  "})") +
             codexItem(R"({"type":"custom_tool_call"})") +
             codexItem(R"({"type":"message","role":"assistant","content":"Done."})"),
         {"0 assistant 2026-12-17T10:00:00.000Z | Done. | reasoning [] | tools [shell, tool, "
          "tool]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codexParsed(c.text), c.expected);
    }
}

TEST(CodexTranscriptParser, ToolDetails) {
    struct Case {
        const char* payload;
        std::optional<QString> detail;
    };
    const Case cases[] = {
        // Codex's own shell calls: a command vector, a shell's script, exec_command's "cmd".
        {R"({"arguments":"{\"command\":[\"ls\",\"-l\"]}"})", "ls -l"},
        {R"({"arguments":"{\"command\":[\"/bin/bash\",\"-lc\",\" make && echo ok \"]}"})",
         "make && echo ok"},
        {R"({"arguments":"{\"cmd\":\"touch a && echo made\",\"workdir\":\"/w\"}"})",
         "touch a && echo made"},
        {R"({"type":"local_shell_call","action":{"command":["pytest","-q"]}})", "pytest -q"},
        {R"({"arguments":"{\"command\":[\"ls\",7]}"})", std::nullopt},
        {R"({"arguments":"{\"path\":\" src/a.py \"}"})", "src/a.py"},
        {R"({"arguments":"{\"path\":\"src/a.py\",\"command\":\"make\"}"})", "make"},
        {R"({"arguments":"{\"file_path\":\"\",\"url\":\"https://x.org\"}"})", "https://x.org"},
        {R"({"arguments":"{not json","command":" ls -la "})", "ls -la"},
        {R"({"arguments":"{\"query\":7}","command":"  "})", std::nullopt},
        {R"({"arguments":{"path":"not a string"}})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        EXPECT_EQ(CodexTranscriptParser::toolDetail(codexObject(c.payload)), c.detail);
    }
    const QJsonObject secret = codexObject(
        R"({"type":"function_call","name":"shell","arguments":"{\"command\":\"export AWS_SECRET_ACCESS_KEY=wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY\"}"})");
    const ReadingToolDescriptor descriptor = CodexTranscriptParser::toolDescriptor(secret);
    EXPECT_EQ(descriptor.name(), "shell");
    ASSERT_TRUE(descriptor.detail());
    EXPECT_FALSE(descriptor.detail()->contains("wJalrXUtnFEMI"));
    EXPECT_EQ(descriptor.detail(),
              ReadingSecretRedactor::redact(*CodexTranscriptParser::toolDetail(secret)));
}

TEST(CodexTranscriptParser, ReasoningSummaries) {
    EXPECT_EQ(
        CodexTranscriptParser::reasoningSummaries(codexObject(
            R"({"summary":["  first  ",{"type":"summary_text","text":" second "},{"text":3},7,"  "]})")),
        QStringList({"first", "second"}));
    EXPECT_TRUE(
        CodexTranscriptParser::reasoningSummaries(codexObject(R"({"summary":"x"})")).isEmpty());
}
