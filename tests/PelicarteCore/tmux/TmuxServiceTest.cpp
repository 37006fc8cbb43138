/*
 * Drives the tmux service against a scripted SSH connection, checking both the exact command text
 * it sends and how it interprets the replies. A test that talks to the connection builds a
 * fixture, sets `answer` to decide what a command prints or throws, runs the operation to
 * completion with runTask, then inspects the recorded commands and the data sent on the channel.
 * Connection and channel are shared with the service, so a test can change them between calls. The
 * command list grows until it is cleared, so checks that use counts or positions depend on the
 * order of the calls.
 */
#include "PelicarteCore/tmux/TmuxService.h"

#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "support/RunTask.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <functional>

using namespace pelicarte;
using namespace std::chrono_literals;
using pelicarte::testing::runTask;

namespace {

// Stands in for the terminal that attach opens. It also implements the draw-reporting interface,
// so the service can ask whether the remote screen has painted.
class RecordingChannel : public SSHTerminalChannel, public SSHTerminalChannelDrawReporting {
public:
    QCoro::Task<void> send(QByteArray data) override {
        // The failure comes before the append, so a refused send leaves nothing in `sent`.
        if (failSend) {
            throw SSHError::other("send failed");
        }
        sent.append(data);
        co_return;
    }
    std::shared_ptr<TerminalChunkStream> receive() override { return m_stream; }
    QCoro::Task<void> resize(int, int) override { co_return; }
    QCoro::Task<void> close() override {
        ++closeCount;
        co_return;
    }
    // The answer is a fixed flag: with `drawn` false the screen never reports a draw, and a wait
    // for it can only end by timeout or cancellation.
    bool remoteScreenDidDraw() const override { return drawn; }

    bool failSend = false;
    bool drawn = true;
    QList<QByteArray> sent;
    int closeCount = 0;

private:
    std::shared_ptr<TerminalChunkStream> m_stream = std::make_shared<TerminalChunkStream>();
};

// Answers each command through a function of the command text and records what was sent.
class ScriptedConnection : public SSHConnection {
public:
    std::function<QString(const QString&)> answer = [](const QString&) { return QString(); };
    QStringList commands;
    std::shared_ptr<RecordingChannel> channel = std::make_shared<RecordingChannel>();

protected:
    QCoro::Task<QString> doRunCommand(QString command, CancellationToken) override {
        // Recorded before `answer` runs, so a command whose answer throws still appears in the
        // list. The throw happens inside the coroutine and reaches the service as a failed
        // command.
        commands.append(command);
        co_return answer(command);
    }
    QCoro::Task<std::shared_ptr<SSHTerminalChannel>> doOpenTerminal(int, int) override {
        // Hands out whatever `channel` points to at that moment, so a test that replaces it
        // between two attaches gets fresh counters for the second.
        std::shared_ptr<SSHTerminalChannel> opened = channel;
        co_return opened;
    }
    QCoro::Task<void> doClose() override { co_return; }
};

// Millisecond values, so tests that use up the attach retries or wait out a missing draw still
// finish quickly.
const TmuxService::Timing fastTiming{1ms, 30ms, 1ms, {}};

// `connection` must stay declared before `service`: members are initialised in declaration order,
// and the service is built from the connection.
struct TmuxServiceFixture {
    std::shared_ptr<ScriptedConnection> connection = std::make_shared<ScriptedConnection>();
    TmuxService service{connection, fastTiming};
};

} // namespace

TEST(TmuxService, ClassifyPresence) {
    using P = TmuxService::SessionPresence;
    struct Case {
        QString probe;
        std::optional<QString> socket;
        std::optional<QString> scan;
        P expected;
    };
    // Columns are the probe output, the socket asked for, the scan output and the expected result.
    // A "present" probe wins and keeps the requested socket, so the scan value "kc" in the first
    // row is ignored. After "missing" the scan decides: its text is trimmed, "default" maps to no
    // socket name, and blank or absent output means the session is absent.
    const Case cases[] = {
        {"present\n", std::nullopt, QString("kc"), P::present(std::nullopt)},
        {"present\n", QString("work"), std::nullopt, P::present("work")},
        {"missing\n", QString("work"), QString("default\n"), P::present(std::nullopt)},
        {"missing\n", QString("work"), QString("  kc \n"), P::present("kc")},
        {"missing\n", QString("work"), QString(" \n"), P::absent()},
        {"missing\n", QString("work"), std::nullopt, P::absent()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TmuxService::classifyPresence(c.probe, c.socket, c.scan), c.expected)
            << c.probe.toStdString();
    }
}

TEST(TmuxService, TextHelpers) {
    // Covers the edges of trimming: spaces and tabs go even when a carriage return follows them
    // ("two \r\n" becomes "two\r\n"), a line of only spaces becomes empty but keeps its break, and
    // a no-break space survives.
    const QString capture = QString("one  \t\ntwo \r\nthree  ") + "\n    \nnbsp" + QChar(0xa0);
    const QString trimmed = TmuxService::trimTrailingWhitespacePerLine(capture);
    EXPECT_EQ(trimmed, QString("one\ntwo\r\nthree\n\nnbsp") + QChar(0xa0));
    EXPECT_EQ(TmuxService::normalizeLineBreaksForRenderer(trimmed),
              QString("one\r\ntwo\r\nthree\r\n\r\nnbsp") + QChar(0xa0));
    // A lone CR and a lone LF each become CRLF, while an existing CRLF stays a single break.
    // "\n\r" is therefore two breaks, not one.
    EXPECT_EQ(TmuxService::normalizeLineBreaksForRenderer("a\rb\n\r"), "a\r\nb\r\n\r\n");

    // A field that is missing or not a number falls back to 1, separately from the other: "x:4"
    // gives {1, 4} and "3" gives {3, 1}. Signed numbers parse as they are, so "-1" is not clamped.
    const std::pair<QString, TmuxService::PaneLayoutInfo> layouts[] = {
        {"2:3\n", {2, 3}}, {"1:1", {1, 1}},    {"", {1, 1}},   {"x:4", {1, 4}},
        {"3", {3, 1}},     {"+2:-1", {2, -1}}, {"2:", {2, 1}},
    };
    for (const auto& [output, expected] : layouts) {
        EXPECT_EQ(TmuxService::parsePaneLayout(output), expected) << output.toStdString();
    }
    EXPECT_TRUE((TmuxService::PaneLayoutInfo{2, 3}).isMultiPane());
    EXPECT_FALSE((TmuxService::PaneLayoutInfo{1, 1}).isMultiPane());

    // Only lines with something other than whitespace count, so the empty and the space-and-tab
    // lines are skipped. The next check shows that Unicode spaces such as U+2003 count as
    // whitespace too.
    EXPECT_EQ(TmuxService::countClientLines("/dev/pts/1\n\n \t \n/dev/pts/2\n"), 2);
    EXPECT_EQ(TmuxService::countClientLines(QString(QChar(0x2003)) + "\n"), 0);
}

TEST(TmuxService, SimpleOperationsSendTheirLineAndReadTheOutput) {
    TmuxServiceFixture f;
    f.connection->answer = [](const QString& command) -> QString {
        if (command == TmuxCommands::remoteHostname) {
            return "host.example\n";
        }
        if (command.contains("list-clients")) {
            // A failing list-clients must read as zero clients rather than reach the caller as an
            // error.
            throw SSHError::remoteCommandFailed(1, "no server");
        }
        if (command.contains("alternate_on")) {
            return " 1\n";
        }
        if (command.contains("capture-pane")) {
            return "a  \nb\t\n";
        }
        return {};
    };
    EXPECT_EQ(runTask(f.service.remoteHostname()), "host.example");
    EXPECT_EQ(runTask(f.service.countAttachedClients("s", std::nullopt)), 0);
    EXPECT_TRUE(runTask(f.service.paneIsAlternate("s", std::nullopt)));
    // The capture passes through both text helpers: "a  \nb\t\n" is first trimmed to "a\nb\n",
    // then given CRLF breaks.
    EXPECT_EQ(runTask(f.service.captureScrollbackPlain("s", QString("kc"), 5)), "a\r\nb\r\n");
    runTask(f.service.forceFullRepaint(QString("default")));
    runTask(f.service.killSession("s", QString("kc")));
    // Skips the commands of the four reads above, one for each, so adding or reordering calls
    // before this point means changing the offset. The socket "default" adds no socket option to
    // the refresh command.
    EXPECT_EQ(f.connection->commands.mid(4),
              (QStringList{"tmux refresh-client", TmuxCommands::killSession("s", QString("kc"))}));

    // Blank output is reported as no hostname, not as an empty one.
    f.connection->answer = [](const QString&) { return QString(" \n"); };
    EXPECT_EQ(runTask(f.service.remoteHostname()), std::nullopt);
}

TEST(TmuxService, SamplePaneTailRefusesUnsafeNamesWithoutContactingTheServer) {
    TmuxServiceFixture f;
    EXPECT_EQ(runTask(f.service.samplePaneTail("two words", std::nullopt)), std::nullopt);
    EXPECT_TRUE(f.connection->commands.isEmpty());

    // A row is socket, session and base64 text, joined by the unit separator 0x1f. The encoding
    // keeps separators and line breaks in pane text from splitting a row.
    const QString line =
        QStringList{"default", "work", QString::fromLatin1(QByteArray("x").toBase64())}.join(
            QChar(0x1f));
    f.connection->answer = [&](const QString&) {
        // The literal is split after the second \x1f because the next character, "e", is a hex
        // digit and would otherwise be read as part of the escape.
        return line + "\n" +
               "kc\x1fother\x1f"
               "eQ==\n";
    };
    // Asking without a socket matches the row labelled "default"; the row for "other" on "kc" must
    // not be returned.
    const auto pane = runTask(f.service.samplePaneTail("work", std::nullopt));
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->sessionName, "work");
    f.connection->answer = [](const QString&) { return QString(); };
    EXPECT_EQ(runTask(f.service.samplePaneTail("work", std::nullopt)), std::nullopt);
}

TEST(TmuxService, AttachProbesThreeTimesThenReportsTheSessionGone) {
    TmuxServiceFixture f;
    f.connection->answer = [](const QString& command) {
        // Only the targeted probe answers "missing"; the scan, recognised by its "pl_uid=" prefix,
        // prints nothing. The "=" in the target makes tmux match the name exactly instead of
        // accepting a prefix of another session's name.
        return command.contains("has-session -t '=gone'") && !command.startsWith("pl_uid=")
                   ? QString("missing\n")
                   : QString();
    };
    try {
        runTask(f.service.attach("gone", QString("kc"), 80, 24, false,
                                 TmuxAttachPeerPolicy::preservePeers));
        // FAIL records the failure and returns rather than throwing an SSHError, so the handler
        // below cannot swallow it.
        FAIL() << "attach succeeded";
    } catch (const SSHError& error) {
        EXPECT_EQ(error, SSHError::sessionGone("gone"));
    }
    // Three passes of the targeted probe and the cross-socket scan; no terminal opened.
    EXPECT_EQ(f.connection->commands.size(), 6);
    EXPECT_TRUE(f.connection->channel->sent.isEmpty());
}

TEST(TmuxService, AttachUsesTheSocketTheScanFound) {
    TmuxServiceFixture f;
    int scans = 0;
    f.connection->answer = [&](const QString& command) {
        if (command.startsWith("pl_uid=")) {
            // The first pass finds nothing and the second finds the session on the default socket.
            // This shows that the scan is repeated on a retry and that its result replaces the
            // requested "work" socket.
            return ++scans == 2 ? QString("default\n") : QString();
        }
        return QString("missing\n");
    };
    const auto channel = runTask(f.service.attach("it's", QString("work"), 80, 24, true,
                                                  TmuxAttachPeerPolicy::takeOverByDetachingPeers));
    EXPECT_EQ(channel, f.connection->channel);
    EXPECT_EQ(scans, 2);
    ASSERT_EQ(f.connection->channel->sent.size(), 1);
    // The whole line goes out in one send, ending in the newline that makes the shell run it. The
    // doubled backslashes put a literal \033 and \007 on the wire, so the remote printf produces
    // the control bytes. The attach command is built with no socket, as the scan reported the
    // default one.
    EXPECT_EQ(f.connection->channel->sent[0],
              "export TERM=xterm-256color LANG=en_US.UTF-8 COLORTERM=truecolor "
              "PELICARTE_CLIENT=" +
                  TmuxCommands::attachToken().toUtf8() +
                  "; printf '\\033]7770;pelicarte-attach\\007'; " +
                  TmuxCommands::attach("it's", std::nullopt,
                                       TmuxAttachPeerPolicy::takeOverByDetachingPeers)
                      .toUtf8() +
                  "\n");
}

TEST(TmuxService, AttachClosesTheChannelWhenSendingOrDrawingFails) {
    TmuxServiceFixture f;
    // Every probe succeeds at once, so the failures below come from the channel and not from the
    // search for the session.
    f.connection->answer = [](const QString&) { return QString("present\n"); };
    f.connection->channel->failSend = true;
    EXPECT_THROW(runTask(f.service.attach("s", std::nullopt, 80, 24, false,
                                          TmuxAttachPeerPolicy::preservePeers)),
                 SSHError);
    EXPECT_EQ(f.connection->channel->closeCount, 1);

    // A fresh channel restarts `closeCount` at zero and clears `failSend`, so the next failure
    // comes only from the missing draw.
    f.connection->channel = std::make_shared<RecordingChannel>();
    f.connection->channel->drawn = false;
    try {
        runTask(f.service.attach("s", std::nullopt, 80, 24, false,
                                 TmuxAttachPeerPolicy::preservePeers));
        FAIL() << "attach succeeded";
    } catch (const SSHError& error) {
        EXPECT_EQ(error, SSHError::channelClosed());
    }
    EXPECT_EQ(f.connection->channel->closeCount, 1);

    // A cancelled wait returns the channel without waiting for the draw.
    CancellationToken cancelled;
    // The current channel still reports no draw, so with a one-hour limit the call returns
    // promptly only if the cancelled token is honoured.
    cancelled.cancel();
    EXPECT_NO_THROW(
        runTask(TmuxService::awaitRemoteScreenDraw(f.connection->channel, 1h, 1ms, cancelled)));
}

namespace {

// Returns the kind of RecoverError that the call throws; an exception of another type passes
// through to the test. If nothing is thrown, the recorded failure fails the test even when the
// caller expects the returned `other`.
TmuxService::RecoverError::Kind recoverErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const TmuxService::RecoverError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no RecoverError";
    return TmuxService::RecoverError::Kind::other;
}

} // namespace

TEST(TmuxService, DetachedTranscriptRefusesBadIdsAndOwnersWithoutSending) {
    TmuxServiceFixture f;
    // Empty ids, ids with a slash or space, and owners with a leading dash, a space or a quote
    // must all be refused, with the same error kind as a transcript that does not exist.
    const struct {
        QString id;
        std::optional<QString> owner;
    } refused[] = {{"", std::nullopt},     {"a/b", std::nullopt},   {"a b", std::nullopt},
                   {"abc", QString("-x")}, {"abc", QString("a b")}, {"abc", QString("a'b")}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(recoverErrorOf([&] {
                      runTask(f.service.readDetachedConversationTranscript(c.id, c.owner));
                  }),
                  TmuxService::RecoverError::Kind::transcriptUnavailable);
    }
    EXPECT_TRUE(f.connection->commands.isEmpty());

    // The server printing nothing means no such transcript.
    f.connection->answer = [](const QString&) { return QString(" \n"); };
    EXPECT_EQ(recoverErrorOf([&] {
                  runTask(f.service.readDetachedConversationTranscript("abc", QString("dev")));
              }),
              TmuxService::RecoverError::Kind::transcriptUnavailable);
    // The accepted owner becomes the sudo user. With -n, sudo fails instead of waiting for a
    // password that nobody could type here.
    EXPECT_TRUE(f.connection->commands.last().startsWith("sudo -n -H -u 'dev' bash -lc '"));
}

TEST(TmuxService, RecoveryListingsNeedTheirLauncher) {
    TmuxServiceFixture f;
    // The default answer is empty, which the service reads as the launcher not being installed.
    // The "|| true" in the probe keeps a missing launcher from turning into a failed command.
    EXPECT_EQ(recoverErrorOf([&] { runTask(f.service.listRecoverableClaudeSessions()); }),
              TmuxService::RecoverError::Kind::kcrNotInstalled);
    EXPECT_EQ(f.connection->commands, QStringList{"bash -lc 'command -v kcr' 2>/dev/null || true"});

    f.connection->commands.clear();
    // These kinds give an empty list without even probing for a launcher, hence the check that
    // nothing was sent.
    for (const AgentKind kind : {AgentKind::claude, AgentKind::grok, AgentKind::unknown}) {
        EXPECT_TRUE(runTask(f.service.listResumableAgentSessions(kind)).isEmpty());
    }
    EXPECT_TRUE(f.connection->commands.isEmpty());

    f.connection->answer = [](const QString& command) {
        if (command.contains("command -v"))
            return QString("/usr/bin/kxr\n");
        throw SSHError::other("link dropped");
    };
    // Starts with a kind other than the expected one, so the check on `kind()` fails if nothing is
    // thrown.
    TmuxService::RecoverError caught = TmuxService::RecoverError::kcrNotInstalled();
    try {
        runTask(f.service.listResumableAgentSessions(AgentKind::codex));
    } catch (const TmuxService::RecoverError& error) {
        caught = error;
    }
    EXPECT_EQ(caught.kind(), TmuxService::RecoverError::Kind::other);
    // A connection error during the listing is wrapped, and its raw message is kept as the text.
    EXPECT_EQ(caught.text(), SSHError::other("link dropped").rawMessage());
    EXPECT_EQ(f.connection->commands.last(), "bash -lc 'kxr --script --limit 60'");
}

TEST(TmuxService, TranscriptReadsAcceptOnlyWhatTheirScriptCanPrint) {
    TmuxServiceFixture f;
    // The reader accepts the budget plus 4096 characters: with a budget of 1000, 5096 passes, and
    // 5097 is refused further down.
    f.connection->answer = [](const QString&) { return QString(1000 + 4096, u'x'); };
    EXPECT_EQ(
        runTask(f.service.readCodexTranscript("/w", std::nullopt, std::nullopt, 1000, std::nullopt))
            .size(),
        5096);
    // The filter may print up to eight times the budget, and not a byte more.
    f.connection->answer = [](const QString&) { return QString(8 * 500 + 4096, u'x'); };
    EXPECT_EQ(
        runTask(f.service.readClaudeTranscript("ab", std::nullopt, 500, true, std::nullopt)).size(),
        8 * 500 + 4096);
    // One character above 8 * 500 + 4096 = 8096. Oversized output raises an error instead of being
    // cut to fit.
    f.connection->answer = [](const QString&) { return QString(8 * 500 + 4097, u'x'); };
    EXPECT_THROW(
        runTask(f.service.readClaudeTranscript("ab", std::nullopt, 500, true, std::nullopt)),
        SSHError);
    f.connection->answer = [](const QString&) { return QString(1000 + 4097, u'x'); };
    EXPECT_THROW(runTask(f.service.readCodexTranscript("/w", std::nullopt, std::nullopt, 1000,
                                                       std::nullopt)),
                 SSHError);
    // Budgets are clamped before they reach the script, and the ceiling follows them.
    EXPECT_THROW(
        runTask(f.service.readClaudeTranscript("ab", std::nullopt, 0, false, std::nullopt)),
        SSHError);
    // A budget of 0 is raised to 1. The 5097-character answer set above is still in force and far
    // exceeds that ceiling, so the call throws, but only after its command was recorded.
    EXPECT_TRUE(f.connection->commands.last().contains("tail -c 1 \"$f\""));
    f.connection->answer = [](const QString&) { return QString(); };
    // 2^40 is cut to 16777216, which is 2^24. The qint64 cast is needed because shifting a 32-bit
    // int by 40 is undefined.
    runTask(
        f.service.readClaudeTranscript("ab", std::nullopt, qint64(1) << 40, false, std::nullopt));
    EXPECT_TRUE(f.connection->commands.last().contains("tail -c 16777216 \"$f\""));
}

TEST(TmuxService, ParentLinksAreEmptyWhenTheCommandFails) {
    TmuxServiceFixture f;
    f.connection->answer = [](const QString&) -> QString { throw SSHError::other("x"); };
    EXPECT_EQ(runTask(f.service.fetchAgentParentLinks()), QString());
}

TEST(TmuxService, EmptyOrControlCharacterNamesAreRefusedBeforeAnyCommand) {
    TmuxServiceFixture f;
    const auto& s = f.service;
    const std::optional<QString> none;
    // Covers the empty name, C0 controls, DEL and the C1 control U+0085. The NUL is joined in as a
    // QChar because a string literal would end at it.
    const QString names[] = {"",      "a\nb",  QString("a") + QChar(0) + "b", "\t",
                             "x\x1f", "a\x7f", QString("a") + QChar(0x85)};
    // Every name is tried on every operation. countAttachedClients must throw here too, although
    // it turns a failed remote command into zero, so its name check has to stay outside that
    // fallback.
    const std::function<void(const QString&)> operations[] = {
        [&](const QString& n) { runTask(s.sessionExists(n, none)); },
        [&](const QString& n) { runTask(s.killSession(n, none)); },
        [&](const QString& n) { runTask(s.countAttachedClients(n, none)); },
        [&](const QString& n) { runTask(s.paneIsAlternate(n, none)); },
        [&](const QString& n) { runTask(s.paneLayoutInfo(n, none)); },
        [&](const QString& n) { runTask(s.captureScrollbackPlain(n, none, 5)); },
        [&](const QString& n) {
            runTask(s.attach(n, none, 80, 24, false, TmuxAttachPeerPolicy::preservePeers));
        },
    };
    for (const QString& name : names) {
        for (const auto& operation : operations) {
            try {
                operation(name);
                ADD_FAILURE() << "accepted " << name.toStdString();
            } catch (const SSHError& error) {
                // The text is checked because attach can also throw an SSHError for a session that
                // is gone; the type alone would not prove that the name was refused.
                EXPECT_TRUE(error.message().contains("must not be empty or contain control"));
            }
        }
    }
    EXPECT_TRUE(f.connection->commands.isEmpty());
}

TEST(TmuxService, DiscoveryRowsSendTheirScriptAndParseTheOutput) {
    TmuxServiceFixture f;
    f.connection->answer = [](const QString& command) -> QString {
        // Matching the full script text ties each operation to its own command. The rows use "|"
        // between fields, and empty fields keep their place, as before "Fix login".
        if (command == TmuxCommands::discoverSidecarTitles)
            return "default|work|0f8fad5b-d9cb-469f-a165-70867728950e||Fix login\n";
        if (command == TmuxCommands::discoverAgentSessionIds)
            return "kc|api|codex|abc|/h/.codex/sessions/rollout-abc.jsonl|\n";
        if (command == TmuxCommands::listCrossAccountPairings)
            return "default|relay|a_b\n";
        // Any other command is taken as the human-turn query, whose row is an id and a time in
        // seconds since the epoch.
        return "0f8fad5b|1740823200\n";
    };
    const auto titles = runTask(f.service.discoverSidecarTitles());
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(titles[0].title, "Fix login");
    const auto ids = runTask(f.service.discoverAgentSessionIds());
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(ids[0].sessionName, "api");
    const auto pairs = runTask(f.service.listCrossAccountPairings());
    ASSERT_EQ(pairs.size(), 1);
    EXPECT_EQ(pairs[0].innerSession, "a_b");
    const auto turns = runTask(f.service.lastHumanTurns({{"0f8fad5b", std::nullopt}}));
    ASSERT_EQ(turns.size(), 1);
    EXPECT_EQ(turns[0].at.toSecsSinceEpoch(), 1740823200);
    // Four operations, four commands: each needs a single round trip.
    EXPECT_EQ(f.connection->commands.size(), 4);
}

TEST(TmuxService, LastHumanTurnsWithoutUsablePairsSendsNothing) {
    TmuxServiceFixture f;
    EXPECT_TRUE(runTask(f.service.lastHumanTurns({})).isEmpty());
    // An unusable id is dropped, which leaves the same empty list as above, so there is nothing to
    // ask the server.
    EXPECT_TRUE(runTask(f.service.lastHumanTurns({{"xyz", std::nullopt}})).isEmpty());
    EXPECT_TRUE(f.connection->commands.isEmpty());
}
