/*
 * Fetches Codex, Gemini and Antigravity transcripts through the service and checks both the
 * envelope and the messages read from it. Each test writes a fixture into the test home, runs the
 * fetch task, parses its output as an envelope and hands the payload to that agent's parser. The
 * messages must equal those parsed straight from the fixture, so the trip through sshd may not
 * alter the text. A fetch that sends back the file's current stat must then come back unchanged
 * and empty.
 */
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/reading/AntigravityTranscriptParser.h"
#include "PelicarteCore/reading/CodexTranscriptParser.h"
#include "PelicarteCore/reading/GeminiTranscriptParser.h"
#include "PelicarteCore/reading/ReadingFetchEnvelope.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "TranscriptFixtures.h"
#include "support/RunTask.h"
#include "support/TranscriptHomeSuite.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing::transcripts;
using pelicarte::testing::runTask;

namespace {

// The loopback sshd; agents' transcripts lie in the key user's home where the agents keep them.
class OtherAgentTranscripts : public pelicarte::testing::TranscriptHomeSuite {
protected:
    // The stat matters because a later fetch hands it back to learn whether the transcript has
    // changed. The candidate count is 1 where the file was found by its working directory and 0
    // where the test named the path alone.
    static void expectFetched(const ReadingFetchEnvelope& fetched,
                              ReadingFetchEnvelope::Resolution resolution, qint64 candidates,
                              const QString& stat) {
        EXPECT_EQ(fetched.resolution, resolution);
        EXPECT_EQ(fetched.cwdCandidateCount, candidates);
        EXPECT_EQ(fetched.stat, stat);
        EXPECT_FALSE(fetched.unchanged);
    }

    // An unchanged envelope carries no text, so a reader has to keep the messages it already holds
    // instead of parsing this payload.
    static void expectUnchanged(const ReadingFetchEnvelope& fetched) {
        EXPECT_TRUE(fetched.unchanged);
        EXPECT_TRUE(fetched.payload.isEmpty());
    }
};

} // namespace

TEST_F(OtherAgentTranscripts, Codex) {
    const QByteArray rollout = fixture("codex-rollout.jsonl");
    const QString path =
        write(".codex/sessions/2026/12/17/"
              "rollout-2026-12-17T10-00-00-0199a3f2-5b7e-7c31-9d2a-4e8f1b6c0a57.jsonl",
              rollout);
    // Without a path the file is looked up by working directory, which gives the cwd resolution.
    // The limit is 1 << 20, or 1,048,576 bytes, and the empty last argument means there is no
    // earlier stat to compare with.
    const ReadingFetchEnvelope fetched =
        ReadingFetchEnvelope::parse(runTask(service->readCodexTranscript(
            "/home/dev/app", std::nullopt, std::nullopt, 1 << 20, std::nullopt)));
    expectFetched(fetched, ReadingFetchEnvelope::Resolution::cwd, 1, statOf(path));
    const Described messages = describe(CodexTranscriptParser::parse(fetched.payload));
    EXPECT_EQ(messages, describe(CodexTranscriptParser::parse(QString::fromUtf8(rollout))));
    ASSERT_EQ(messages.size(), 2u);
    // The shell call must still show the start of its command, while the key must not appear in
    // it.
    EXPECT_NE(messages[1].find("shell(curl -s -H "), std::string::npos);
    EXPECT_EQ(messages[1].find("sk-proj-Zq81"), std::string::npos);

    expectUnchanged(ReadingFetchEnvelope::parse(runTask(service->readCodexTranscript(
        "/home/dev/app", std::nullopt, std::nullopt, 1 << 20, statOf(path)))));

    // A tail shorter than the file starts with the truncation notice and a cut record; both are
    // skipped and counted, the records after them read.
    DiagnosticLog::shared().clear();
    const ReadingFetchEnvelope tail = ReadingFetchEnvelope::parse(runTask(
        service->readCodexTranscript("/home/dev/app", std::nullopt, path, 900, std::nullopt)));
    // Both a working directory and a path were given, and the path decides.
    EXPECT_EQ(tail.resolution, ReadingFetchEnvelope::Resolution::exact);
    EXPECT_TRUE(tail.payload.startsWith(TmuxCommands::readingTranscriptTruncationMarker + "\n"));
    const QList<ReadingMessage> tailMessages = CodexTranscriptParser::parse(tail.payload);
    ASSERT_EQ(tailMessages.size(), 1);
    EXPECT_TRUE(tailMessages[0].text.startsWith("The test failed because"));
    ASSERT_FALSE(DiagnosticLog::shared().snapshot().isEmpty());
    // The notice and the cut record make the 2. The log is shared and was cleared before this
    // fetch, so older entries cannot satisfy the check.
    EXPECT_EQ(DiagnosticLog::shared().snapshot().last().message,
              "codex transcript: skipped 2 unreadable lines");
}

TEST_F(OtherAgentTranscripts, Gemini) {
    const QByteArray document = fixture("gemini-session.json");
    const QString documentPath =
        write(".gemini/tmp/site/chats/session-2026-12-17T09-00-6f1c2d3e.json", document);
    // This session is one JSON document, which cannot be parsed from its tail alone, so it is read
    // from the start. This call takes no earlier stat.
    const ReadingFetchEnvelope head = ReadingFetchEnvelope::parse(runTask(
        service->readGeminiTranscriptHead("/home/dev/site", std::nullopt, std::nullopt, 1 << 20)));
    expectFetched(head, ReadingFetchEnvelope::Resolution::cwd, 1, statOf(documentPath));
    // The envelope gives the payload without its last line break.
    EXPECT_EQ(head.payload, QString::fromUtf8(document).trimmed());
    const Described messages = describe(GeminiTranscriptParser::parse(head.payload));
    ASSERT_EQ(messages.size(), 2u);
    // With position 0 as its limit, rfind can match at the very start alone, so this is a prefix
    // test.
    EXPECT_EQ(messages[0].rfind("0 user 2026-12-17T09:00:02.000Z | Why does the build fail?", 0),
              0u);

    const QByteArray lines = fixture("gemini-session.jsonl");
    const QString linesPath =
        write(".gemini/tmp/svc/chats/session-2026-12-17T08-00-7a2b3c4d.jsonl", lines);
    const ReadingFetchEnvelope tail =
        ReadingFetchEnvelope::parse(runTask(service->readGeminiTranscript(
            "/home/dev/svc", std::nullopt, std::nullopt, 1 << 20, std::nullopt)));
    expectFetched(tail, ReadingFetchEnvelope::Resolution::cwd, 1, statOf(linesPath));
    EXPECT_EQ(describe(GeminiTranscriptParser::parse(tail.payload)),
              describe(GeminiTranscriptParser::parse(QString::fromUtf8(lines))));
    // Two empty lists would also compare equal above, so the count is checked as well.
    EXPECT_EQ(GeminiTranscriptParser::parse(tail.payload).size(), 2);

    expectUnchanged(ReadingFetchEnvelope::parse(runTask(service->readGeminiTranscript(
        "/home/dev/svc", std::nullopt, std::nullopt, 1 << 20, statOf(linesPath)))));
}

TEST_F(OtherAgentTranscripts, Antigravity) {
    const QByteArray transcript = fixture("antigravity-transcript.jsonl");
    const QString path = write(".gemini/antigravity-cli/brain/3d5e7f91-0a2b-4c6d-8e0f-1a3b5c7d9e2f/"
                               ".system_generated/logs/transcript.jsonl",
                               transcript);
    const ReadingFetchEnvelope fetched = ReadingFetchEnvelope::parse(
        runTask(service->readAntigravityTranscript(std::nullopt, path, 1 << 20, std::nullopt)));
    // No working directory is passed here, so no candidates are counted.
    expectFetched(fetched, ReadingFetchEnvelope::Resolution::exact, 0, statOf(path));
    const QList<ReadingMessage> messages = AntigravityTranscriptParser::parse(fetched.payload);
    EXPECT_EQ(describe(messages),
              describe(AntigravityTranscriptParser::parse(QString::fromUtf8(transcript))));
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(messages[0].text, "Add a --verbose flag to the CLI");
    ASSERT_EQ(messages[3].toolActivity.size(), 1);
    EXPECT_FALSE(messages[3].toolActivity[0].detail()->contains("ghp_8fJ2"));

    expectUnchanged(ReadingFetchEnvelope::parse(
        runTask(service->readAntigravityTranscript(std::nullopt, path, 1 << 20, statOf(path)))));
}
