#include "PelicarteCore/reading/ClaudeTranscriptParser.h"
#include "PelicarteCore/reading/ReadingFetchEnvelope.h"
#include "PelicarteCore/reading/ReadingTranscriptParser.h"
#include "ReadingTranscriptFixtures.h"
#include "SecretSamples.h"
#include "support/RunTask.h"
#include "support/TranscriptHomeSuite.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::runTask;

namespace {

// A real sshd whose key user keeps a Claude Code transcript, read by the real read script.
class ClaudeTranscriptRead : public pelicarte::testing::TranscriptHomeSuite {};

const QString claudeSessionId = u"6e1f0c8a-52b4-4d1e-9a43-0b6f2f0f4c1d"_qs;

TEST_F(ClaudeTranscriptRead, ReadsParsesAndSkipsAnUnchangedTranscript) {
    const QString key = test::SecretSamples().githubToken();
    const QByteArray bytes =
        test::transcriptFixture(u"claude-code.jsonl"_qs).replace("@KEY@", key.toUtf8());
    const QString stat = statOf(
        write(u".claude/projects/-home-dev-parser/"_qs + claudeSessionId + u".jsonl"_qs, bytes));

    const ReadingFetchEnvelope first =
        ReadingFetchEnvelope::parse(runTask(service->readClaudeTranscript(
            claudeSessionId, std::nullopt, 1 << 20, false, std::nullopt)));
    EXPECT_EQ(first.stat, stat);
    EXPECT_EQ(first.resolution, std::nullopt); // the Claude Code reader knows the exact file
    EXPECT_EQ(first.cwdCandidateCount, std::nullopt);
    EXPECT_FALSE(first.unchanged);
    EXPECT_EQ(first.payload, QString::fromUtf8(bytes).trimmed());

    const ReadingFetchEnvelope second = ReadingFetchEnvelope::parse(runTask(
        service->readClaudeTranscript(claudeSessionId, std::nullopt, 1 << 20, false, first.stat)));
    EXPECT_TRUE(second.unchanged);
    EXPECT_EQ(second.payload, QString());
    EXPECT_EQ(second.stat, stat);

    const auto kind = ReadingTranscriptParser::detect(first.payload, false);
    ASSERT_EQ(kind, ReadingTranscriptKind::claude);
    const QList<ReadingMessage> messages = ReadingTranscriptParser::parse(first.payload, *kind);
    ASSERT_EQ(messages.size(), 5);
    EXPECT_EQ(messages[0].text, u"Fix the failing tokenizer test in parser.cpp"_qs);
    EXPECT_EQ(messages[0].timestamp,
              QDateTime::fromString(u"2026-03-02T09:00:05.120Z"_qs, Qt::ISODateWithMs));
    EXPECT_EQ(messages[1].images.size(), 1);
    ASSERT_EQ(messages[1].toolActivity.size(), 4);
    const auto command = messages[1].toolActivity[3].detail();
    ASSERT_TRUE(command.has_value());
    EXPECT_TRUE(command->startsWith(u"curl -H 'Authorization: "_qs));
    EXPECT_FALSE(command->contains(key));
    EXPECT_EQ(messages[2].reasoning.size(), 2);
    EXPECT_EQ(messages[4].role, ReadingRole::assistant);

    const QList<ReadingTodo> todos = ClaudeTranscriptParser::latestTodos(first.payload);
    ASSERT_EQ(todos.size(), 3);
    EXPECT_EQ(todos[1], (ReadingTodo{1, u"Run the tests"_qs, ReadingTodoStatus::inProgress}));
}

// Through the server's filter, which keeps of a tool call only what its line shows: a transcript
// that Claude Code wrote for one shell call still names the tool, its command and its output.
TEST_F(ClaudeTranscriptRead, TheFilterKeepsWhatAToolCallShows) {
    write(u".claude/projects/-home-dev-work/"_qs + claudeSessionId + u".jsonl"_qs,
          test::transcriptFixture(u"claude-code-made.jsonl"_qs));
    const ReadingFetchEnvelope read = ReadingFetchEnvelope::parse(runTask(
        service->readClaudeTranscript(claudeSessionId, std::nullopt, 1 << 20, true, std::nullopt)));
    EXPECT_FALSE(read.payload.contains(u"run it"_qs)) << "an input the line does not show";
    const QList<ReadingMessage> messages =
        ReadingTranscriptParser::parse(read.payload, ReadingTranscriptKind::claude);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].text, u"Create a file named newfile.txt"_qs);
    ReadingToolDescriptor call(u"Bash"_qs, u"touch newfile.txt && echo made"_qs);
    call.setOutput(u"made"_qs);
    EXPECT_EQ(messages[1].toolActivity, QList{call});
}

} // namespace
