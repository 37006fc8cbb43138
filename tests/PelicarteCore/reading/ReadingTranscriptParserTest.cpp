#include "PelicarteCore/reading/ReadingTranscriptParser.h"
#include "ReadingTranscriptFixtures.h"

#include <gtest/gtest.h>

using namespace pelicarte;
namespace detection = pelicarte::ReadingTranscriptParser;

namespace {

using Kind = std::optional<ReadingTranscriptKind>;
constexpr Kind none = std::nullopt;
constexpr Kind claude = ReadingTranscriptKind::claude;
constexpr Kind codex = ReadingTranscriptKind::codex;
constexpr Kind gemini = ReadingTranscriptKind::gemini;
constexpr Kind antigravity = ReadingTranscriptKind::antigravity;

struct DetectCase {
    const char* name;
    QString text;
    Kind plain;   // scanPastGenericClaudeRecord false
    Kind scanned; // scanPastGenericClaudeRecord true
};

QString filler(int lines) {
    QStringList out;
    for (int i = 0; i < lines; ++i)
        out << u"{\"kind\":\"noise\",\"n\":%1}"_qs.arg(i);
    return out.join(u'\n');
}

TEST(ReadingTranscriptParser, DetectsByTheMarkerTable) {
    const QString user = u"{\"type\":\"user\",\"message\":{}}"_qs;
    const QList<DetectCase> cases = {
        {"empty", u""_qs, none, none},
        {"white space only", u" \n\t\r\n "_qs, none, none},
        {"row 1 step index", u"{\"step_index\":3}"_qs, antigravity, antigravity},
        {"row 2 planner", u"{\"type\":\"PLANNER_RESPONSE\"}"_qs, antigravity, antigravity},
        {"row 3 user input", u"{\"type\":\"USER_INPUT\"}"_qs, antigravity, antigravity},
        {"row 4 response item", u"{\"type\":\"response_item\"}"_qs, codex, codex},
        {"row 5 response item spaced", u"{\"type\": \"response_item\"}"_qs, codex, codex},
        {"row 6 session meta", u"{\"type\":\"session_meta\"}"_qs, codex, codex},
        {"row 7 session meta spaced", u"{\"type\": \"session_meta\"}"_qs, codex, codex},
        {"row 8 gemini type", u"{\"type\":\"gemini\"}"_qs, gemini, gemini},
        {"row 9 gemini type spaced", u"{\"type\": \"gemini\"}"_qs, gemini, gemini},
        {"row 10 set", u"{\"$set\":{}}"_qs, gemini, gemini},
        {"row 11 session id with project hash late",
         filler(200) + u"\n{\"sessionId\":\"s\",\"projectHash\":\"h\"}"_qs, none, none},
        {"row 12 assistant", u"{\"type\":\"assistant\"}"_qs, claude, claude},
        {"row 13 assistant spaced", u"{\"type\": \"assistant\"}"_qs, claude, claude},
        {"two blanks match no row", u"{\"type\":  \"assistant\"}"_qs, none, none},
        {"row 14 user", user, claude, claude},
        {"row 15 user spaced", u"{\"type\": \"user\"}"_qs, claude, claude},
        {"row 16 side chain", u"{\"isSidechain\":true}"_qs, claude, claude},
        {"row 17 nothing", u"{\"kind\":\"other\"}"_qs, none, none},
        {"project hash up front wins", u"{\"type\":\"user\",\"projectHash\":\"h\"}"_qs, gemini,
         gemini},
        {"user then codex", user + u"\n{\"type\":\"response_item\"}"_qs, claude, codex},
        {"side chain then antigravity", u"{\"isSidechain\":false}\n{\"step_index\":1}"_qs, claude,
         antigravity},
        {"session id without project hash", u"{\"sessionId\":\"s\"}"_qs, none, none},
        {"marker family order within a line", u"{\"type\":\"user\",\"$set\":1}"_qs, gemini, gemini},
        {"planner on the thirteenth line", filler(12) + u"\n{\"type\":\"PLANNER_RESPONSE\"}"_qs,
         none, none},
        {"generic record, planner on the thirteenth line",
         user + u'\n' + filler(11) + u"\n{\"type\":\"PLANNER_RESPONSE\"}"_qs, claude, claude},
        {"blank lines do not count",
         filler(11) + u"\n\n   \n\r\n{\"type\":\"PLANNER_RESPONSE\"}"_qs, antigravity, antigravity},
    };
    for (const DetectCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detection::detect(c.text, false), c.plain);
        EXPECT_EQ(detection::detect(c.text, true), c.scanned);
    }
}

TEST(ReadingTranscriptParser, ProjectHashCountsWithinTheFirst4000Characters) {
    const QString marker = u"\"projectHash\""_qs;
    // Characters, not UTF-16 units: each "e" with its combining accent is one character.
    const QString accented = QString(u"e\u0301"_qs).repeated(4000 - marker.size());
    EXPECT_EQ(detection::detect(accented + marker, false), gemini);
    EXPECT_EQ(detection::detect(accented + u'x' + marker, false), none);
    EXPECT_EQ(detection::detect(QString(4000 - marker.size(), u'x') + marker, false), gemini);
    EXPECT_EQ(detection::detect(QString(4001 - marker.size(), u'x') + marker, false), none);
}

TEST(ReadingTranscriptParser, DetectsClaudeCodesOwnTranscripts) {
    for (const QString& name : {u"claude-code.jsonl"_qs, u"claude-code-captured.jsonl"_qs}) {
        SCOPED_TRACE(name.toStdString());
        const QString text = QString::fromUtf8(test::transcriptFixture(name));
        EXPECT_EQ(detection::detect(text, false), claude);
        EXPECT_EQ(detection::detect(text, true), claude);
    }
}

TEST(ReadingTranscriptParser, ParsesByKindAndMapsAgents) {
    const QString claudeText =
        u"{\"type\":\"user\",\"message\":{\"content\":\"Run the tests please\"}}"_qs;
    EXPECT_EQ(detection::parse(claudeText, ReadingTranscriptKind::claude).size(), 1);
    EXPECT_EQ(detection::parse(claudeText.toUtf8(), ReadingTranscriptKind::claude).size(), 1);
    EXPECT_EQ(detection::kind(AgentKind::claude), claude);
    EXPECT_EQ(detection::kind(AgentKind::codex), codex);
    EXPECT_EQ(detection::kind(AgentKind::gemini), gemini);
    EXPECT_EQ(detection::kind(AgentKind::qwen), gemini);
    EXPECT_EQ(detection::kind(AgentKind::grok), none);
    EXPECT_EQ(detection::kind(AgentKind::unknown), none);
    for (const auto kind : {ReadingTranscriptKind::claude, ReadingTranscriptKind::codex,
                            ReadingTranscriptKind::gemini, ReadingTranscriptKind::antigravity})
        EXPECT_EQ(readingTranscriptKindFromRawValue(rawValue(kind)), kind);
    EXPECT_EQ(readingTranscriptKindFromRawValue(u"Claude"), none);
}

} // namespace
