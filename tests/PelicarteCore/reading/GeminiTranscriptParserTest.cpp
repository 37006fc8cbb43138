#include "PelicarteCore/reading/GeminiTranscriptParser.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "TranscriptFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing::transcripts;

namespace {

Described geminiParsed(const QByteArray& text) {
    return describe(GeminiTranscriptParser::parse(QString::fromUtf8(text)));
}

QStringList geminiIds(const QByteArray& text) {
    QStringList ids;
    for (const QJsonObject& message :
         GeminiTranscriptParser::reconstructMessages(QString::fromUtf8(text)))
        ids << message.value("id").toString();
    return ids;
}

QJsonValue geminiValue(const QByteArray& json) {
    return QJsonDocument::fromJson("[" + json + "]").array().at(0);
}

} // namespace

TEST(GeminiTranscriptParser, ReadsTheSessionDocument) {
    const QByteArray document = fixture("gemini-session.json");
    const Described expected{
        "0 user 2026-12-17T09:00:02.000Z | Why does the build fail?\nIt started after the "
        "upgrade. | reasoning [] | tools []",
        "1 assistant 2026-12-17T09:02:10.000Z | The upgrade renamed "
        "`build.polyfillDynamicImport`; removing it fixes the build. | reasoning [Inspecting the "
        "build: The error names the bundler config. / Check the lock file too. / Plain thought / "
        "I'll read the build configuration.] | tools [read_file(/home/dev/site/vite.config.ts) -> "
        "export default {}, "
        "tool(npm run build)]"};
    EXPECT_EQ(geminiParsed(document), expected);
    EXPECT_EQ(geminiParsed(QByteArray(document).replace("\n", "\r\n")), expected);
    EXPECT_EQ(describe(GeminiTranscriptParser::parse(QByteArrayView(document))), expected);
    EXPECT_EQ(geminiParsed(fixture("gemini-array.json")),
              Described({"0 user 2026-12-17T09:10:00.000Z | List the routes. | reasoning [] | "
                         "tools []",
                         "1 assistant 2026-12-17T09:10:04.000Z | There are three routes: `/`, "
                         "`/about` and `/api/items`. | reasoning [] | tools []"}));
}

// A session document long enough for its messages to be decoded on several threads reads as its
// copies do, in order, whether the messages are a member of the document or the whole of it.
TEST(GeminiTranscriptParser, ReadsALongDocumentAsItsParts) {
    const QByteArray document = fixture("gemini-session.json");
    const QList<ReadingMessage> once = GeminiTranscriptParser::parse(QString::fromUtf8(document));
    const Copies long_ = copies(document, once);
    const QJsonArray messages =
        QJsonDocument::fromJson(document).object().value("messages").toArray();
    QJsonArray repeated;
    while (repeated.size() < messages.size() * qsizetype(long_.expected.size() / once.size()))
        for (const QJsonValue& message : messages)
            repeated.append(message);
    for (const QByteArray& text :
         {QJsonDocument(QJsonObject{{"sessionId", "s"}, {"messages", repeated}}).toJson(),
          QJsonDocument(repeated).toJson()}) {
        ASSERT_GT(text.size(), 4 * ReadingLineChunks::chunkUnits);
        EXPECT_EQ(geminiParsed(text), long_.expected);
        EXPECT_EQ(describe(GeminiTranscriptParser::parse(QByteArrayView(text))), long_.expected);
        EXPECT_EQ(GeminiTranscriptParser::reconstructMessages(QByteArrayView(text)).size(),
                  repeated.size());
    }
}

TEST(GeminiTranscriptParser, ReadsJsonLinesWithUpdates) {
    const QByteArray lines = fixture("gemini-session.jsonl");
    // The "$set" list replaces what came before; the line with a "$" key is ignored.
    EXPECT_EQ(geminiIds(lines), QStringList({"m1", "m2", "m3", "m4", "m5"}));
    const Described expected{
        "0 user 2026-12-17T08:00:01.000Z | Rename the helper to load_config | reasoning [] | "
        "tools []",
        "1 assistant 2026-12-17T08:00:06.500Z | Renamed `load_cfg` to `load_config` in "
        "src/app.py and its definition. | reasoning [Searching for callers / Let me find the "
        "callers. / Editing: One caller in src/app.py.] | tools [search_file_content(load_cfg) -> "
        "src/app.py:3: load_cfg(), "
        "tool(/home/dev/svc/src/app.py)]"};
    EXPECT_EQ(geminiParsed(lines), expected);
    EXPECT_EQ(geminiParsed(QByteArray(lines).replace("\n", "\r\n")), expected);
    EXPECT_EQ(describe(GeminiTranscriptParser::parse(QByteArrayView(lines))), expected);
}

TEST(GeminiTranscriptParser, SkipsDamagedLinesAndLogsTheirCount) {
    const QByteArray lines = fixture("gemini-session.jsonl");
    const QByteArray extra = R"({"id":"x","type":"user","content":"lost"})";
    const QByteArray large =
        R"({"id":"big","type":"info","content":")" + QByteArray(5 << 20, 'i') + "\"}";
    const Damaged damaged = damage(lines, extra, large);
    const Described clean = geminiParsed(lines);

    DiagnosticLog::shared().clear();
    EXPECT_EQ(geminiParsed(damaged.text), clean);
    EXPECT_EQ(describe(GeminiTranscriptParser::parse(QByteArrayView(damaged.text))), clean);
    const QString line =
        QStringLiteral("gemini transcript: skipped %1 unreadable lines").arg(damaged.unreadable);
    QStringList logged;
    for (const DiagnosticEntry& entry : DiagnosticLog::shared().snapshot())
        logged << entry.category + ": " + entry.message;
    EXPECT_EQ(logged, QStringList({"reading: " + line, "reading: " + line}));
}

TEST(GeminiTranscriptParser, RebuildsTheMessageList) {
    struct Case {
        const char* name;
        QByteArray text;
        QStringList ids;
    };
    const Case cases[] = {
        {"blank", " \n ", {}},
        {"header, messages, $set with three, $set without, one more",
         R"({"sessionId":"s"})"
         "\n"
         R"({"id":"a","type":"user","content":"1"})"
         "\n"
         R"({"id":"b","type":"gemini","content":"2"})"
         "\n"
         R"({"$set":{"messages":[{"id":"c","type":"user","content":"3"},{"id":"d"},{"id":"e"},5]}})"
         "\n"
         R"({"$set":{"lastUpdated":"t"}})"
         "\n"
         R"({"id":"f","type":"gemini","content":null})",
         {"c", "d", "e", "f"}},
        {"a plain messages line replaces the list",
         R"({"id":"a","type":"user","content":"1"})"
         "\n"
         R"({"messages":[{"id":"m"}],"x":1})",
         {"m"}},
        {"the same message twice",
         R"({"id":"a","type":"user","content":"1"})"
         "\n"
         R"({"id":"a","type":"user","content":"1"})",
         {"a", "a"}},
        {"a $ key, a missing content",
         R"({"id":"a","type":"user","content":"1","$v":1})"
         "\n"
         R"({"id":"b","type":"user"})",
         {}},
        {"one object without messages is read as a line",
         R"({"id":"a","type":"user","content":"1"})",
         {"a"}},
        {"a document whose messages is not an array", R"({"messages":{"id":"a"}})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(geminiIds(c.text), c.ids);
        EXPECT_EQ(GeminiTranscriptParser::reconstructMessages(QByteArrayView(c.text)).size(),
                  c.ids.size());
    }
}

TEST(GeminiTranscriptParser, TurnCases) {
    struct Case {
        const char* name;
        QByteArray messages;
        Described expected;
    };
    const Case cases[] = {
        {"context turns hidden, a marker further on shown",
         R"({"type":"user","content":" <session_context>x"},{"type":"user","content":"## Ambient Context"},{"type":"user","content":"see <session_context>"})",
         {"0 user - | see <session_context> | reasoning [] | tools []"}},
        {"a tool output turn folds a held lead-in into reasoning",
         R"({"type":"gemini","content":"Let me check the config."},{"type":"user","content":[{"text":"x"},{"functionCall":{}}]},{"type":"gemini","content":"The port is 8080, set by the proxy section of the file; nothing else changes."})",
         {"0 assistant - | The port is 8080, set by the proxy section of the file; nothing else "
          "changes. | reasoning [Let me check the config.] | tools []"}},
        {"empty toolCalls is one unnamed call, a missing key none",
         R"({"type":"gemini","content":"","toolCalls":[]},{"type":"gemini","content":"Found it.\n\nThe port is 8080."})",
         {"0 assistant - | Found it.\n\nThe port is 8080. | reasoning [] | tools [tool]"}},
        {"calls without a name, with two keys",
         R"({"type":"gemini","content":"","toolCalls":[{"args":{"command":"make","file_path":"f.c"}},7]},{"type":"gemini","content":"done"})",
         {"0 assistant - | done | reasoning [] | tools [tool(f.c)]"}},
        {"thoughts alone still give reasoning, other types nothing, a number time",
         R"({"type":"gemini","timestamp":3,"content":[],"thoughts":[" t "]},{"type":"info","content":"x"})",
         {"0 assistant - |  | reasoning [t] | tools []"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(geminiParsed("[" + c.messages + "]"), c.expected);
    }
}

TEST(GeminiTranscriptParser, Values) {
    EXPECT_TRUE(GeminiTranscriptParser::userContentIsToolOutput(
        geminiValue(R"([{"text":"a"},{"functionResponse":null}])")));
    EXPECT_FALSE(GeminiTranscriptParser::userContentIsToolOutput(geminiValue(R"([])")));
    EXPECT_FALSE(GeminiTranscriptParser::userContentIsToolOutput(geminiValue(R"("functionCall")")));
    EXPECT_EQ(
        GeminiTranscriptParser::geminiThoughts(geminiValue(
            R"([{"subject":" S ","description":" D "},{"description":"D"},{"subject":"S","description":3},"  x ",5,{}])")),
        QStringList({"S: D", "D", "S", "x"}));
    EXPECT_EQ(GeminiTranscriptParser::userText(
                  geminiValue(R"([{"text":"A","thought":true},{"text":""},"B",{"text":" C"}])")),
              "A\n C");
    EXPECT_EQ(GeminiTranscriptParser::userText(geminiValue("{}")), "");
}
