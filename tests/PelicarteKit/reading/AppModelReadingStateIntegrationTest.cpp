#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/reading/ReadingFetches.h"
#include "PelicarteKit/reading/ReadingIdentity.h"
#include "PelicarteKit/reading/ReadingPaths.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/titles/SessionTitles.h"

#include "PelicarteCore/reading/ClaudeTranscriptParser.h"
#include "PelicarteCore/reading/CodexTranscriptParser.h"
#include "PelicarteCore/reading/ReadingFetchEnvelope.h"
#include "PelicarteCore/tmux/TmuxService.h"
#include "support/LoopbackConnectionFactory.h"
#include "support/StandInAgent.h"
#include "support/SystemSshTestConnection.h"
#include "support/model/ConnectionFactoriesBy.h"
#include "support/model/ModelOverSshd.h"
#include "support/model/RecordedLaunches.h"
#include "support/model/SampledValues.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_reading_state_integration_test {

// The transcript's file name, the noted conversation id and the appended record's sessionId all
// use this value, so they change together.
const QString conversation = QStringLiteral("6e1f0c8a-52b4-4d1e-9a43-0b6f2f0f4c1d");

QByteArray readingFixture(const QString& name) {
    QFile file(QStringLiteral(PELICARTE_READING_FIXTURES "/") + name);
    // A function that returns a value can't use ASSERT, so a file that doesn't open is recorded as
    // a failure and the test goes on with empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// The model's own connections to the loopback sshd, whose key user's home holds the agents'
// transcripts where the agents keep them, read by the real read scripts.
class ReadingState : public ModelOverSshd {
protected:
    static void SetUpTestSuite() {
        // This static method hides the base's, and GoogleTest calls only this one, so the base is
        // called by hand; it comes first because the next line dereferences server.
        SshServerSuite::SetUpTestSuite();
        StandInAgent(*server).install({QStringLiteral("claude")});
    }
    void SetUp() override {
        // Both folders are in the environment before makeModel() runs at the end of SetUp.
        qputenv("XDG_STATE_HOME", captures.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        // The server and its home are shared by the whole suite, so transcripts left by an earlier
        // test would otherwise be found as the newest ones here.
        QDir(home() + QStringLiteral("/.claude")).removeRecursively();
        QDir(home() + QStringLiteral("/.codex")).removeRecursively();
        ModelOverSshd::SetUp();
        fixture.dependencies.readingPathLaunch = launches;
        model = &makeModel();
    }
    void TearDown() override {
        // The model goes first, while the base's set-up and both environment variables still
        // stand.
        fixture.model.reset();
        ModelOverSshd::TearDown();
        qunsetenv("XDG_STATE_HOME");
        qunsetenv("XDG_RUNTIME_DIR");
    }

    static QString home() { return server->keyUserHome(); }
    SessionStateKey key(const QString& name) const { return {remote.id, name, std::nullopt}; }
    ReadingViewState read(const QString& name) {
        return runTask(model->readingFetches().readingViewState(remote.id, name, std::nullopt));
    }
    // Moves the fixture's clock only; a process in a pane gets no real time to run, which is why
    // one test below sleeps as well.
    void later(int seconds) { fixture.now = fixture.now.addSecs(seconds); }

    QTemporaryDir captures;
    QTemporaryDir runtime;
    StandInAgent agents{*server};
    // The name these tests give box.
    Server& remote = box;
    // Not owned: fixture holds the model, and this pointer must be set again after each
    // fixture.make().
    AppModel* model = nullptr;
    std::shared_ptr<RecordedLaunches> launches = std::make_shared<RecordedLaunches>();
};

const QList<ReadingMessage>& messagesOf(const ReadingViewState& state) {
    // Gives the function something to refer to when the state shows no messages. Otherwise the
    // reference points into state, so it is good only as long as state lives; a temporary lasts to
    // the end of the full expression.
    static const QList<ReadingMessage> none;
    const auto* shown = std::get_if<ReadingViewContent::Messages>(&state.content.value);
    return shown ? shown->messages : none;
}

TEST_F(ReadingState, AClaudeCodeConversationFromLoadingToItsLatestRecord) {
    agents.start(QStringLiteral("work"));
    pelicarte::testing::SampledValues(model->statusSamplingService())
        .agentKinds({{key("work"), AgentKind::claude}});
    // The sweep that told the kind is past the 10 s a pane's sample stands in for a capture.
    later(10);

    // The conversation is not known yet: a short capture, loading, and one eager resolution.
    const ReadingViewState loading = read("work");
    EXPECT_EQ(loading.content, ReadingViewContent{ReadingViewContent::Loading{}});
    EXPECT_TRUE(model->readingIdentity().lastEagerReadingResolveAt().contains(remote.id));

    const QByteArray transcript = readingFixture("claude-code.jsonl");
    const QString path =
        writeFile(".claude/projects/-home-dev-app/" + conversation + ".jsonl", transcript);
    // From here on the read knows which transcript to ask for; before this call the same session
    // could only be loading.
    model->sessionTitlesService().noteSessionConversation(
        LiveTitleKey{remote.id, "work", std::nullopt}, conversation);
    const ReadingViewState first = read("work");
    // What the server's filtered read gives, parsed as the model parses it.
    const auto direct = systemSshConnection(*server);
    // The arguments give no owner, a budget of 3'000'000, a filtered read and no known stat.
    const QString filtered =
        ReadingFetchEnvelope::parse(runTask(TmuxService(direct).readClaudeTranscript(
                                        conversation, std::nullopt, 3'000'000, true, std::nullopt)))
            .payload;
    runTask(direct->close());
    const QList<ReadingMessage> expected =
        ClaudeTranscriptParser::parseWithDiagnostics(filtered).messages;
    // Without this, a fixture that parsed to nothing would make the size comparison pass with 0 on
    // both sides.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(messagesOf(first).size(), expected.size());
    EXPECT_EQ(first.todos, ClaudeTranscriptParser::latestTodos(QString::fromUtf8(transcript)));
    EXPECT_FALSE(first.todos.isEmpty());

    // Unchanged on the server: the memo answers (a marked memo proves nothing was parsed).
    ReadingParseMemo marked =
        model->readingFetches().readingParseMemo(key("work")).value_or(ReadingParseMemo{});
    marked.messages = marked.messages.mid(0, 1);
    model->readingFetches().storeReadingParseMemo(key("work"), marked);
    EXPECT_EQ(messagesOf(read("work")).size(), 1);

    // A new record changes the file's stat: parsed again, and it shows.
    writeFile(".claude/projects/-home-dev-app/" + conversation + ".jsonl",
              "{\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":\"One more thing\"},"
              "\"uuid\":\"late-1\",\"timestamp\":\"2026-12-17T11:00:00Z\",\"sessionId\":\"" +
                  conversation.toUtf8() + "\"}\n",
              QIODevice::Append);
    const ReadingViewState appended = read("work");
    // The count starts from expected.size(), not from the single message left in the marked memo,
    // so the transcript was parsed afresh and not added to the memo.
    ASSERT_EQ(messagesOf(appended).size(), expected.size() + 1) << path.toStdString();
    EXPECT_EQ(messagesOf(appended).last().text, "One more thing");

    // The agent asks for a decision, then exits to its shell: the conversation gives way.
    agents.control("work", "claude-permission");
    EXPECT_TRUE(read("work").prompt.has_value());
    agents.control("work", "claude-exited");
    const ReadingViewState ended = read("work");
    EXPECT_EQ(ended.content, ReadingViewContent{ReadingViewContent::SessionEnded{}});
    EXPECT_FALSE(ended.isWorking);
    // The ending must also stand in the shared session states, where this test planted nothing but
    // an agent kind.
    EXPECT_EQ(model->statusSampling().sessionStates().get().value(key("work")),
              AwaitingState::shellAfterAgent);
}

// The login user has no such conversation; the password account that owns it does.
TEST_F(ReadingState, TheOwnersConversationIsReadWhenTheLoginUserHasNone) {
    const QString owner = SshServer::ensurePasswordAccount();
    const QString owned = QStringLiteral("0b7c1d2e-3f40-4a5b-8c6d-7e8f9a0b1c2d");
    const QString relative = ".claude/projects/-home-" + owner + "-app/" + owned + ".jsonl";
    // -n makes sudo fail instead of waiting for a password, and -H points $HOME at the owner's
    // home, so the relative path lands there.
    const auto asOwner = [&](const QString& script, const QByteArray& input = {}) {
        return runProgram("sudo", {"-n", "-H", "-u", owner, "sh", "-c", script}, input);
    };
    asOwner("mkdir -p \"$HOME/$(dirname '" + relative + "')\" && cat > \"$HOME/" + relative + "\"",
            readingFixture("claude-code.jsonl"));
    server->runAsKeyUser("tmux new-session -d -s owned");
    const LiveTitleKey live{remote.id, "owned", std::nullopt};
    pelicarte::testing::SampledValues(model->statusSamplingService())
        .agentKinds({{key("owned"), AgentKind::claude}});
    model->sessionTitlesService().noteSessionConversation(live, owned);
    // The newline stands for raw command output; the memo checked below must hold the name without
    // it.
    model->sessionTitlesService().noteSessionConversationOwner(live, owner + "\n");
    const ReadingViewState state = read("owned");
    // SetUp clears only the key user's home, so the owner's file is removed here, as soon as the
    // read is done with it.
    asOwner("rm -f \"$HOME/" + relative + "\"");
    EXPECT_FALSE(messagesOf(state).isEmpty());
    EXPECT_EQ(model->readingFetches()
                  .readingParseMemo(key("owned"))
                  .value_or(ReadingParseMemo{})
                  .ownerUser,
              owner);
}

TEST_F(ReadingState, ACodexConversationFoundOnlyAsTheNewestSaysSo) {
    server->runAsKeyUser("tmux new-session -d -s cx");
    pelicarte::testing::SampledValues(model->statusSamplingService())
        .agentKinds({{key("cx"), AgentKind::codex}});
    // No conversation id is noted for cx, and this folder leads to no rollout, so the read is left
    // with the newest one. The blank and the newline imitate untrimmed output.
    pelicarte::testing::SampledValues(model->statusSamplingService())
        .workingDirs({{key("cx"), QStringLiteral(" /nowhere\n")}});
    const QByteArray rollout = readingFixture("codex-rollout.jsonl");
    writeFile(".codex/sessions/2026/12/17/"
              "rollout-2026-12-17T10-00-00-0199a3f2-5b7e-7c31-9d2a-4e8f1b6c0a57.jsonl",
              rollout);
    const ReadingViewState state = read("cx");
    EXPECT_TRUE(state.resolvedByNewestFallback);
    EXPECT_EQ(messagesOf(state).size(),
              CodexTranscriptParser::parse(QString::fromUtf8(rollout)).size());
}

// Without a transcript the pane's scrollback is the content, once the first 12 s have passed;
// the messages queued in the agent's input box reach the state.
TEST_F(ReadingState, WithoutATranscriptThePaneIsShownAsText) {
    // Two rules of 30 characters frame the input box. The second line of the message is indented
    // by two spaces, so the read must join "fix the build" and "and run the tests" with one space.
    const QString rule = QString(30, u'\u2500');
    writeFile("screen.txt", (QStringLiteral("compiling module 7\n\u25cf working\n") + rule +
                             QStringLiteral("\n\u276f fix the build\n  and run the tests\n") +
                             rule + QStringLiteral("\n  Press up to edit queued messages\n"))
                                .toUtf8());
    // -u makes tmux treat the terminal as UTF-8, which the rule and prompt characters need, and
    // the sleep keeps the pane alive after cat has ended.
    server->runAsKeyUser("tmux -u new-session -d -s plain \"cat ~/screen.txt; sleep 60\"");
    // A real wait, for the pane to draw its text; the fixture's clock has no effect on that.
    QThread::msleep(300);
    EXPECT_EQ(read("plain").content, ReadingViewContent{ReadingViewContent::Loading{}});
    later(12);
    const ReadingViewState state = read("plain");
    const auto* text = std::get_if<ReadingViewContent::RawText>(&state.content.value);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text.contains("compiling module 7")) << text->text.toStdString();
    EXPECT_EQ(state.queuedMessages, QStringList{"fix the build and run the tests"});
}

// A device or a pipe is no file to copy: the click ends at once, with nothing opened.
TEST_F(ReadingState, OnlyRegularFilesAreCopiedFromTheServer) {
    // Every file of the loopback server is on this computer too: the server goes by another
    // name here, so paths are fetched over SSH.
    fixture.dependencies.backgroundConnectionFactoryProvider =
        pelicarte::testing::connectionFactoriesBy(
            [loopback = server](std::shared_ptr<SecretStoring>,
                                std::shared_ptr<KnownHostsStoring>) {
                return std::make_shared<LoopbackConnectionFactory>(*loopback);
            });
    // The model from SetUp was built with the earlier factory, so a new one is made, and the
    // changed server is saved into it.
    model = &fixture.make();
    remote.hostname = QStringLiteral("devbox.example");
    saveServers(model->savedServersService(), {remote});
    const QString fifo = home() + QStringLiteral("/pipe");
    // mkfifo fails when the name exists, and the home outlives a single run of this test.
    QFile::remove(fifo);
    runProgram("mkfifo", {fifo});
    const QByteArray bytes = "line one\nline two\n";
    const QString quoted = writeFile("it's here.txt", bytes);
    QElapsedTimer timer;
    timer.start();
    // The two devices never reach an end, and opening a pipe without a writer blocks, so reading
    // any of them would not return.
    for (const QString& path : {QStringLiteral("/dev/zero"), QStringLiteral("/dev/urandom"), fifo})
        runTask(model->readingPaths().openReadingPath(remote.id, "work", std::nullopt, path));
    EXPECT_TRUE(launches->launched.isEmpty());
    EXPECT_LT(timer.elapsed(), 30'000);
    // The regular file shows that the empty list above came from the kind of file, not from a
    // broken fetch, and its name carries a quote through the shell.
    runTask(model->readingPaths().openReadingPath(remote.id, "work", std::nullopt, quoted));
    ASSERT_EQ(launches->launched.size(), 1);
    QFile copy(launches->launched[0].toLocalFile());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), bytes);
}

} // namespace app_model_reading_state_integration_test
