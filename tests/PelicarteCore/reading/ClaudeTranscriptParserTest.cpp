#include "PelicarteCore/reading/ClaudeTranscriptParser.h"
#include "PelicarteCore/reading/ReadingSecretRedactor.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "ReadingTranscriptFixtures.h"
#include "SecretSamples.h"
#include "TranscriptFixtures.h"

#include <gtest/gtest.h>

using namespace pelicarte;
namespace parser = pelicarte::ClaudeTranscriptParser;

namespace {

QDateTime claudeAt(const char* time) {
    return QDateTime::fromString(QString::fromLatin1(time), Qt::ISODateWithMs);
}

// A finished call: its descriptor with the output the transcript gave it.
ReadingToolDescriptor ran(const QString& name, const std::optional<QString>& detail,
                          const QString& output) {
    ReadingToolDescriptor call(name, detail);
    call.setOutput(output);
    return call;
}

// The captured transcript, with a generated key standing in the shell command.
struct ClaudeFixture {
    QString key = test::SecretSamples().githubToken();
    QByteArray bytes =
        test::transcriptFixture(u"claude-code.jsonl"_qs).replace("@KEY@", key.toUtf8());
    QString text = QString::fromUtf8(bytes);
};

QList<ReadingMessage> expectedClaudeMessages(const QString& key) {
    const QString command =
        u"curl -H 'Authorization: Bearer "_qs + key + u"' https://ci.example.test/api/runs"_qs;
    const ReadingImage png{
        u"image/png"_qs,
        u"iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNgYGBgAAAABQABpfZFQAAAAABJRU5ErkJggg=="_qs};
    return {
        {0,
         ReadingRole::user,
         u"Fix the failing tokenizer test in parser.cpp"_qs,
         {},
         {},
         claudeAt("2026-03-02T09:00:05.120Z"),
         {}},
        {1,
         ReadingRole::assistant,
         QString(),
         {},
         {png},
         claudeAt("2026-03-02T09:00:13.000Z"),
         {ran(u"Read"_qs, u"/src/parser/parser.cpp"_qs,
              u"     1\tint tokenize(const char* s) {\n     2\t  for (int i = 0; i <= n; ++i)"_qs),
          ran(u"TodoWrite"_qs, std::nullopt, u"Todos have been modified successfully."_qs),
          ReadingToolDescriptor(u"Grep"_qs, u"tokenize\\("_qs),
          ran(u"Bash"_qs, command, u"screenshot of the failing run"_qs)}},
        {2,
         ReadingRole::assistant,
         u"The loop in `tokenize` ran one step past the end: `i <= n` became `i < n`, and all "
         u"three tokenizer tests pass now."_qs,
         {u"The test fails on an off-by-one, probably in the loop bound."_qs,
          u"Let me read the parser first."_qs},
         {},
         claudeAt("2026-03-02T09:00:20.000Z"),
         {ran(u"WebFetch"_qs, u"https://docs.example.test/tokenizer"_qs,
              u"The loop runs while i < n."_qs),
          ran(u"TodoWrite"_qs, std::nullopt, u"Todos have been modified successfully."_qs)}},
        {3,
         ReadingRole::user,
         u"Thanks. Does the release build link too?"_qs,
         {},
         {},
         claudeAt("2026-03-02T09:01:30.000Z"),
         {}},
        {4,
         ReadingRole::assistant,
         u"Yes: the release preset builds and links, and the packaged binary starts."_qs,
         {},
         {},
         claudeAt("2026-03-02T09:01:40.000Z"),
         {}},
    };
}

TEST(ClaudeTranscriptParser, ReadsTheConversationOfACapturedTranscript) {
    const ClaudeFixture fixture;
    const parser::ParseDiagnostics fromText = parser::parseWithDiagnostics(fixture.text);
    EXPECT_EQ(fromText.messages, expectedClaudeMessages(fixture.key));
    EXPECT_EQ(fromText.unrecognizedRecords, 0);
    EXPECT_EQ(parser::parseWithDiagnostics(fixture.bytes), fromText);
    EXPECT_EQ(parser::parse(fixture.text), fromText.messages);
    // The command line's key is masked on the way in.
    ASSERT_GE(fromText.messages.size(), 2);
    ASSERT_EQ(fromText.messages[1].toolActivity.size(), 4);
    const auto bash = fromText.messages[1].toolActivity[3].detail();
    ASSERT_TRUE(bash.has_value());
    EXPECT_FALSE(bash->contains(fixture.key));
}

// Written by Claude Code itself against a stand-in model: its many bookkeeping record types
// (attachments, queue operations, request shapes, cost state) show nothing and count nothing.
// A transcript long enough to be read on several threads reads as its parts do, in order.
TEST(ClaudeTranscriptParser, ReadsALongTranscriptAsItsParts) {
    // A prompt ends each copy, so that nothing the copy holds back meets the next copy's start.
    const QByteArray part = ClaudeFixture().bytes +
                            R"({"type":"user","message":{"role":"user","content":"Next."}})"
                            "\n";
    const pelicarte::testing::transcripts::Copies long_ =
        pelicarte::testing::transcripts::copies(part, parser::parse(part));
    for (const bool asBytes : {false, true}) {
        SCOPED_TRACE(asBytes ? "bytes" : "text");
        const parser::ParseDiagnostics result =
            asBytes ? parser::parseWithDiagnostics(long_.text)
                    : parser::parseWithDiagnostics(QString::fromUtf8(long_.text));
        EXPECT_EQ(pelicarte::testing::transcripts::describe(result.messages), long_.expected);
        EXPECT_EQ(result.unrecognizedRecords, 0);
    }
}

TEST(ClaudeTranscriptParser, ReadsATranscriptWrittenByClaudeCode) {
    const QByteArray bytes = test::transcriptFixture(u"claude-code-captured.jsonl"_qs);
    const parser::ParseDiagnostics result = parser::parseWithDiagnostics(bytes);
    EXPECT_EQ(result.unrecognizedRecords, 0);
    const QList<ReadingMessage> expected = {
        {0,
         ReadingRole::user,
         u"Fix the tokenizer test and echo the result"_qs,
         {},
         {},
         claudeAt("2026-12-18T08:19:45.390Z"),
         {}},
        {1,
         ReadingRole::assistant,
         u"The tokenizer loop stops at n now and the echo confirms it."_qs,
         {},
         {},
         result.messages.value(1).timestamp,
         {ran(u"Bash"_qs, u"echo tokenizer fixed"_qs, u"tokenizer fixed"_qs)}},
    };
    EXPECT_EQ(result.messages, expected);
    EXPECT_TRUE(result.messages.value(1).timestamp.has_value());
    EXPECT_EQ(parser::parseWithDiagnostics(QString::fromUtf8(bytes)), result);
}

TEST(ClaudeTranscriptParser, LatestTodosAreTheSecondCallsList) {
    const ClaudeFixture fixture;
    const QList<ReadingTodo> expected = {
        {0, u"Fix the loop bound"_qs, ReadingTodoStatus::completed},
        {1, u"Run the tests"_qs, ReadingTodoStatus::inProgress},
        {2, u"Report back"_qs, ReadingTodoStatus::pending},
    };
    EXPECT_EQ(parser::latestTodos(fixture.text), expected);
    EXPECT_EQ(parser::latestTodos(fixture.bytes), expected);
}

// A tool result whose image is 5 MB of Base64, as a screenshot gives.
QByteArray largeImageToolResult(const QByteArray& data) {
    return R"({"type":"user","timestamp":"2026-03-02T09:02:00.000Z","message":{"role":"user","content":[{"type":"tool_result","tool_use_id":"t9","content":[{"type":"image","source":{"type":"base64","media_type":"image/jpeg","data":")" +
           data + R"("}}]}]}})";
}

// The fixture as a tail fetch meets it, with every kind of unreadable line among its records.
QByteArray damagedClaudeTranscript(const QByteArray& clean, const QByteArray& largeLine) {
    const QList<QByteArray> records = clean.split('\n');
    const QByteArray deep = R"({"type":"user","message":{"content":)" + QByteArray(2000, '[') +
                            QByteArray(2000, ']') + "}}";
    QByteArrayList lines;
    lines << records[4].mid(records[4].size() / 2); // a tail starts inside a record
    lines << TmuxCommands::readingTranscriptTruncationMarker.toUtf8();
    for (qsizetype i = 0; i < records.size(); ++i) {
        lines << records[i];
        if (i == 6)
            lines << "[1,2,3]"
                  << "42"
                  << "{}" << deep;
        if (i == 12)
            lines << "\xff\xfe{\"type\":\"user\",\"message\":{\"content\":\"lost\"}}";
        if (i == 13)
            lines << largeLine;
    }
    lines << records[5].left(records[5].size() - 40); // the writer is mid-line
    return lines.join('\n');
}

TEST(ClaudeTranscriptParser, DamagedLinesAreSkippedAndCountedInOneLogLine) {
    const ClaudeFixture fixture;
    const QByteArray imageData(5 * 1024 * 1024, 'A');
    const QByteArray damaged =
        damagedClaudeTranscript(fixture.bytes, largeImageToolResult(imageData));
    // The large image follows the fixture's own tool-result image.
    QList<ReadingMessage> expected = expectedClaudeMessages(fixture.key);
    expected.insert(2, ReadingMessage{2,
                                      ReadingRole::assistant,
                                      QString(),
                                      {},
                                      {{u"image/jpeg"_qs, QString::fromLatin1(imageData)}},
                                      claudeAt("2026-03-02T09:02:00.000Z"),
                                      {}});
    for (qsizetype i = 3; i < expected.size(); ++i)
        expected[i].id = i;
    // The cut first line, the notice, the array, the number, the deep nesting, the bad bytes
    // and the cut last line; "{}" is a record of no kind, passed over without a word.
    for (const bool asBytes : {false, true}) {
        SCOPED_TRACE(asBytes ? "bytes" : "text");
        DiagnosticLog::shared().clear();
        const parser::ParseDiagnostics result =
            asBytes ? parser::parseWithDiagnostics(damaged)
                    : parser::parseWithDiagnostics(QString::fromUtf8(damaged));
        EXPECT_EQ(result.messages, expected);
        EXPECT_EQ(result.unrecognizedRecords, 0);
        const QStringList logged = test::readingLogLines();
        ASSERT_EQ(logged.size(), 1);
        EXPECT_TRUE(logged[0].contains(u" 7 "_qs)) << logged[0].toStdString();
        EXPECT_FALSE(logged[0].contains(u"lost"_qs));
    }
    DiagnosticLog::shared().clear();
    parser::parseWithDiagnostics(fixture.text);
    EXPECT_TRUE(test::readingLogLines().isEmpty());
}

struct CountCase {
    const char* name;
    QString lines;
    qint64 unrecognized;
    qsizetype messages;
};

TEST(ClaudeTranscriptParser, CountsRecordsOfUnknownShape) {
    const QList<CountCase> cases = {
        {"empty text", u""_qs, 0, 0},
        {"not JSON and an array", u"hello\n[{\"type\":\"user\"}]"_qs, 0, 0},
        {"other record type", u"{\"type\":\"progress\",\"message\":{\"content\":3}}"_qs, 0, 0},
        {"user without content", u"{\"type\":\"user\",\"message\":{\"role\":\"user\"}}"_qs, 1, 0},
        {"user without message", u"{\"type\":\"user\"}"_qs, 1, 0},
        {"assistant without message", u"{\"type\":\"assistant\",\"message\":\"hi\"}"_qs, 1, 0},
        {"assistant with numeric content",
         u"{\"type\":\"assistant\",\"message\":{\"content\":7}}"_qs, 1, 0},
        {"assistant with empty blocks", u"{\"type\":\"assistant\",\"message\":{\"content\":[]}}"_qs,
         0, 0},
        {"assistant with only image and tool result blocks",
         u"{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"image\"},"
         u"{\"type\":\"tool_result\"}]}}"_qs,
         1, 0},
        {"assistant with empty thinking",
         u"{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"thinking\"}]}}"_qs, 0, 0},
        {"side chain is invisible",
         u"{\"type\":\"assistant\",\"isSidechain\":true,\"message\":7}"_qs, 0, 0},
        {"role stands in for a missing type",
         u"{\"message\":{\"role\":\"assistant\",\"content\":\"Done: all green and merged.\"}}"_qs,
         0, 1},
        {"a blank type counts as missing",
         u"{\"type\":\" \\t\",\"message\":{\"role\":\"user\",\"content\":\"go\"}}"_qs, 0, 1},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        const parser::ParseDiagnostics result = parser::parseWithDiagnostics(c.lines);
        EXPECT_EQ(result.unrecognizedRecords, c.unrecognized);
        EXPECT_EQ(result.messages.size(), c.messages);
    }
}

// Written by Claude Code itself for one shell call: the call carries what the command printed.
TEST(ClaudeTranscriptParser, ReadsTheOutputOfAShellCall) {
    const QList<ReadingMessage> messages =
        parser::parse(test::transcriptFixture(u"claude-code-made.jsonl"_qs));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1].text, u"Created newfile.txt."_qs);
    EXPECT_EQ(messages[1].toolActivity,
              QList{ran(u"Bash"_qs, u"touch newfile.txt && echo made"_qs, u"made"_qs)});
}

// Outputs pair with their calls by id, whatever the order; a megabyte of output is read only as
// far as its call shows it.
TEST(ClaudeTranscriptParser, ToolOutputsFindTheirCalls) {
    const QString calls =
        u"{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"tool_use\",\"id\":"
        u"\"a\",\"name\":\"Bash\",\"input\":{\"command\":\"ls\"}},{\"type\":\"tool_use\","
        u"\"id\":\"b\",\"name\":\"Read\"},{\"type\":\"tool_use\",\"id\":\"c\",\"name\":"
        u"\"Grep\"}]}}"_qs;
    const QString results =
        u"{\"type\":\"user\",\"message\":{\"content\":[{\"type\":\"tool_result\","
        u"\"tool_use_id\":\"b\",\"content\":\""_qs +
        QString(1 << 20, u'y') +
        u"\"},{\"type\":\"tool_result\",\"tool_use_id\":\"gone\",\"content\":\"lost\"},"
        u"{\"type\":\"tool_result\",\"tool_use_id\":\"a\",\"content\":[{\"type\":\"text\","
        u"\"text\":\"one\"},{\"type\":\"text\",\"text\":\"two\"}]}]}}"_qs;
    const QString answer =
        u"{\"type\":\"assistant\",\"message\":{\"content\":\"All three ran; the search is "
        u"still going.\"}}"_qs;
    const QList<ReadingMessage> messages = parser::parse(calls + u'\n' + results + u'\n' + answer);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].toolActivity,
              (QList{ran(u"Bash"_qs, u"ls"_qs, u"one\ntwo"_qs),
                     ran(u"Read"_qs, std::nullopt, QString(160, u'y') + u'…'),
                     ReadingToolDescriptor(u"Grep"_qs, std::nullopt)}));
}

TEST(ClaudeTranscriptParser, UserRecordsAndToolResults) {
    const QString lead = u"{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"text\","
                         u"\"text\":\"Let me check the config.\"}]}}"_qs;
    const QString answer = u"{\"type\":\"assistant\",\"message\":{\"content\":\"The port is "
                           u"8080 and the proxy agrees with it.\"}}"_qs;
    // A slash-command echo shows nothing but folds the lead-in, as a tool result does.
    const QString echo =
        u"{\"type\":\"user\",\"message\":{\"content\":\"<command-name>/cost</command-name>\"}}"_qs;
    const auto folded = parser::parse(lead + u'\n' + echo + u'\n' + answer);
    ASSERT_EQ(folded.size(), 1);
    EXPECT_EQ(folded[0].reasoning, QStringList{u"Let me check the config."_qs});

    // Text beside a tool result is no prompt; the result's images become an assistant message.
    const QString mixed =
        u"{\"type\":\"user\",\"message\":{\"content\":[{\"type\":\"text\",\"text\":"
        u"\"look\"},{\"type\":\"tool_result\",\"content\":[{\"type\":\"image\","
        u"\"source\":{\"type\":\"base64\",\"media_type\":\"image/gif\","
        u"\"data\":\"R0lG\"}}]}]}}"_qs;
    const auto toolImages = parser::parse(mixed);
    ASSERT_EQ(toolImages.size(), 1);
    EXPECT_EQ(toolImages[0].role, ReadingRole::assistant);
    EXPECT_EQ(toolImages[0].images, (QList<ReadingImage>{{u"image/gif"_qs, u"R0lG"_qs}}));

    // Only well-formed images are kept; an image alone is a user message without text.
    const QString images =
        u"{\"type\":\"user\",\"message\":{\"content\":["
        u"{\"type\":\"image\",\"source\":{\"type\":\"base64\",\"media_type\":\"image/"
        u"png\",\"data\":\"AA\"}},"
        u"{\"type\":\"image\",\"source\":{\"type\":\"base64\",\"media_type\":\"text/"
        u"plain\",\"data\":\"AB\"}},"
        u"{\"type\":\"image\",\"source\":{\"type\":\"base64\",\"media_type\":\"image/"
        u"png\",\"data\":\"\"}},"
        u"{\"type\":\"image\",\"source\":{\"type\":\"url\",\"media_type\":\"image/png\",\"data\":\"AC\"}}]}}"_qs;
    const auto imageOnly = parser::parse(images);
    ASSERT_EQ(imageOnly.size(), 1);
    EXPECT_EQ(imageOnly[0].role, ReadingRole::user);
    EXPECT_EQ(imageOnly[0].text, QString());
    EXPECT_EQ(imageOnly[0].images, (QList<ReadingImage>{{u"image/png"_qs, u"AA"_qs}}));
}

TEST(ClaudeTranscriptParser, ToolDetailsFollowTheKeyOrder) {
    const auto tools = [](const QString& blocks) {
        const auto messages = parser::parse(
            u"{\"type\":\"assistant\",\"message\":{\"content\":["_qs + blocks +
            u",{\"type\":\"text\",\"text\":\"All done here, and the change is committed.\"}]}}"_qs);
        return messages.isEmpty() ? QList<ReadingToolDescriptor>() : messages[0].toolActivity;
    };
    EXPECT_EQ(tools(u"{\"type\":\"tool_use\",\"input\":{}}"_qs),
              (QList<ReadingToolDescriptor>{{u"tool"_qs, std::nullopt}}));
    EXPECT_EQ(tools(u"{\"type\":\"tool_use\",\"name\":\" Bash \",\"input\":{\"path\":\"/a\","
                    u"\"command\":\"ls\"}}"_qs),
              (QList<ReadingToolDescriptor>{{u"Bash"_qs, u"ls"_qs}}));
    EXPECT_EQ(tools(u"{\"type\":\"tool_use\",\"name\":\"Edit\",\"input\":{\"file_path\":\"   \","
                    u"\"query\":\" q \",\"url\":\"u\"}}"_qs),
              (QList<ReadingToolDescriptor>{{u"Edit"_qs, u"q"_qs}}));
}

TEST(ClaudeTranscriptParser, LatestTodosCases) {
    const auto call = [](const QString& todos, const QString& extra = QString()) {
        return u"{\"type\":\"assistant\""_qs + extra +
               u",\"message\":{\"content\":[{\"type\":\"tool_use\",\"name\":\"TodoWrite\","
               u"\"input\":{"_qs +
               todos + u"}}]}}"_qs;
    };
    const QString first = call(u"\"todos\":[{\"content\":\"a\",\"status\":\"completed\"},"
                               u"{\"content\":\"\",\"status\":\"pending\"},"
                               u"{\"content\":\"b\"}]"_qs);
    const QList<ReadingTodo> firstList = {{0, u"a"_qs, ReadingTodoStatus::completed},
                                          {1, u"b"_qs, ReadingTodoStatus::pending}};
    EXPECT_TRUE(parser::latestTodos(QString()).isEmpty());
    EXPECT_EQ(parser::latestTodos(first), firstList);
    EXPECT_TRUE(parser::latestTodos(first + u'\n' + call(u"\"todos\":[]"_qs)).isEmpty());
    EXPECT_EQ(parser::latestTodos(first + u'\n' + call(u"\"todos\":{}"_qs)), firstList);
    EXPECT_EQ(
        parser::latestTodos(first + u'\n' + call(u"\"todos\":[]"_qs, u",\"isSidechain\":true"_qs)),
        firstList);
    QString userCall = call(u"\"todos\":[]"_qs);
    userCall.replace(u"\"assistant\""_qs, u"\"user\""_qs);
    EXPECT_EQ(parser::latestTodos(first + u'\n' + userCall), firstList);
    // The latest call is looked for from the end: lines after it that only name the tool, a
    // record cut short, line ends of both kinds and white space beyond ASCII pass it by.
    const QString empty = call(u"\"todos\":[]"_qs);
    const QString after =
        u"\r\n{\"type\":\"user\",\"tool\":\"TodoWrite\",\"message\":{\"content\":\"x\"}}\n"_qs +
        empty.left(empty.indexOf(u"input"_qs)) + u"\n\u2003"_qs;
    for (const QString& text : {first + after, empty + u"\r\n"_qs + first + u"\u00a0"_qs + after}) {
        EXPECT_EQ(parser::latestTodos(text), firstList);
        EXPECT_EQ(parser::latestTodos(text.toUtf8()), firstList);
    }
}

TEST(ClaudeTranscriptParser, SalvagesRecordsUpToTheCap) {
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << u"{\"type\":\"progress\",\"n\":%1}"_qs.arg(i);
    const auto salvaged = parser::salvageRecords(lines.join(u'\n'), parser::salvageRecordCap);
    ASSERT_EQ(salvaged.size(), 50);
    EXPECT_EQ(salvaged.first().id, 0);
    EXPECT_EQ(salvaged.last().id, 49);
    EXPECT_EQ(salvaged.last(), (ReadingSalvagedRecord{49, u"progress"_qs, 26}));
    EXPECT_TRUE(parser::salvageRecords(lines.join(u'\n'), 0).isEmpty());
    EXPECT_TRUE(parser::salvageRecords(QString(), 50).isEmpty());

    const QString longType = QString(60, u'x');
    const QString mixed = u"{\"type\":\"user\",\"message\":{\"content\":\"cut here\n"_qs // cut
                          u"[1,2]\n"
                          u"  {\"type\":\"assistant\",\"isSidechain\":true}\n"
                          u"{\"message\":{\"role\":\"tool\"}}\n"
                          u"{\"type\":\"\u00e9t\u00e9\"}\n"
                          u"{\"type\":\""_qs +
                          longType + u"\"}"_qs;
    const QList<ReadingSalvagedRecord> expected = {
        {0, u"unknown"_qs, 45},
        {1, u"tool"_qs, 27},
        {2, u"\u00e9t\u00e9"_qs, 16},
        {3, QString(40, u'x'), 71},
    };
    EXPECT_EQ(parser::salvageRecords(mixed, 50), expected);
    EXPECT_EQ(parser::salvageRecords(mixed.toUtf8(), 50), expected);
}

} // namespace
