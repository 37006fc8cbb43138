/*
 * Runs TerminalSessionModel against a real sshd and tmux, from the first attach through typed
 * keys, detach and refresh to reconnecting after a cut link. serverRecord() saves a server, pane()
 * builds a model on virtual time, and request() names the session to start; results are read from
 * the model's observable values, from what the renderer was fed and from tmux on the server.
 * Connection factories wrapped around the real one fail, hold back or count what the model does.
 * Network and shell work run in real time while the model's waits stand still until a test
 * advances the sleeper, so the tests switch between waiting for a condition and moving the clock.
 */
#include "PaneTestSupport.h"

#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/model/ManualSleeper.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/pane/ReattachJitter.h"
#include "PelicarteKit/screens/pane/TerminalOutboundForwarding.h"
#include "PelicarteKit/screens/pane/TerminalSessionModel.h"
#include "PelicarteKit/servers/ServerConnections.h"

#include "PelicarteCore/concurrency/TimerTimeout.h"
#include "PelicarteCore/tmux/TmuxCommands.h"

#include "support/FollowedClock.h"
#include "support/FreezableTcpRelay.h"
#include "support/SshServer.h"
#include "support/SystemSshTestConnection.h"
#include "support/model/AppModelFixture.h"
#include "support/model/SampledValues.h"
#include "support/model/SleepingBy.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;
using namespace std::chrono_literals;

namespace {

// A reattach jitter the test fixes: none, or all its bound.
class FixedJitter final : public ReattachJitter {
public:
    enum Share { none, whole };
    explicit FixedJitter(Share share) : m_share(share) {}
    // With `none` the first reattach wait is exactly 2000 ms, which lets a test look for that
    // number; `whole` gives the longest wait the bound allows.
    qint64 draw(qint64 bound) override { return m_share == whole ? bound : 0; }

private:
    Share m_share;
};

const QString keyAccount = QStringLiteral("pane-test-key");

// The real factory, failing on demand first: unreachable for the first `unreachableTries`
// calls, then with `failWith` while it is set.
class FlakyFactory : public SSHConnectionFactoryProviding {
public:
    explicit FlakyFactory(std::shared_ptr<SSHConnectionFactoryProviding> real)
        : m_real(std::move(real)) {}

    // The server is taken by value, so it lives in the coroutine's frame while the real connect is
    // awaited.
    QCoro::Task<std::shared_ptr<SSHConnection>> connect(Server server) override {
        // Counted before any failure, so failed tries are in the number too: with
        // `unreachableTries` at 2, the third call gets through and `calls` is 3.
        ++calls;
        if (unreachableTries > 0) {
            --unreachableTries;
            throw SSHError::unreachable(server.hostname, int(server.port), "Connection refused");
        }
        // Unlike the countdown above, this error is thrown again on each call until the test
        // resets it.
        if (failWith)
            throw *failWith;
        co_return co_await m_real->connect(std::move(server));
    }

    int calls = 0;
    int unreachableTries = 0;
    std::optional<SSHError> failWith;

private:
    std::shared_ptr<SSHConnectionFactoryProviding> m_real;
};

// The real factory behind a gate: each connect waits for open() and then fails as unreachable
// or goes on to the server.
class GatedFactory : public SSHConnectionFactoryProviding {
public:
    explicit GatedFactory(std::shared_ptr<SSHConnectionFactoryProviding> real)
        : m_real(std::move(real)) {
        // Single shot, so one open() lets through the connects that are waiting at that moment,
        // and a connect made later waits for another open().
        m_gate->setSingleShot(true);
    }

    QCoro::Task<std::shared_ptr<SSHConnection>> connect(Server server) override {
        ++calls;
        // The frame holds its own reference, so the timer lives for as long as this connect waits
        // on it.
        const std::shared_ptr<QTimer> gate = m_gate;
        co_await TimerTimeout(*gate);
        // Read after the gate has opened, not when the connect was made.
        if (unreachable)
            throw SSHError::unreachable(server.hostname, int(server.port), "Connection refused");
        co_return co_await m_real->connect(std::move(server));
    }
    // The timer fires from the event loop, not inside this call, so a test may open the gate just
    // before it runs the start that will wait on it.
    void open() { m_gate->start(0); }

    int calls = 0;
    bool unreachable = false;

private:
    std::shared_ptr<SSHConnectionFactoryProviding> m_real;
    std::shared_ptr<QTimer> m_gate = std::make_shared<QTimer>();
};

// The real factory, whose connections note every command and how many ran at once.
class CommandCountingFactory : public SSHConnectionFactoryProviding {
public:
    explicit CommandCountingFactory(std::shared_ptr<SSHConnectionFactoryProviding> real)
        : m_real(std::move(real)) {}

    QCoro::Task<std::shared_ptr<SSHConnection>> connect(Server server) override {
        // The connection keeps a reference to this factory for its counts, so the factory has to
        // outlive the connections it hands out.
        co_return std::make_shared<Counting>(co_await m_real->connect(std::move(server)), *this);
    }

    QStringList commands;
    int mostAtOnce = 0;

private:
    class Counting : public SSHConnection {
    public:
        Counting(std::shared_ptr<SSHConnection> real, CommandCountingFactory& owner)
            : m_real(std::move(real)), m_owner(owner) {}

    protected:
        QCoro::Task<QString> doRunCommand(QString command, CancellationToken token) override {
            // The plain form goes through the one with a ceiling, so that a command is noted in
            // one place and counted once whichever way it was asked for.
            return doRunCommandWithOutputCeiling(std::move(command), defaultOutputCeiling,
                                                 std::move(token));
        }
        QCoro::Task<QString> doRunCommandWithOutputCeiling(QString command, qint64 ceiling,
                                                           CancellationToken token) override {
            m_owner.commands << command;
            // `m_running` belongs to one connection and `mostAtOnce` is the peak over all of them.
            // Three commands sent before any has answered give 3; the same three sent one after
            // the other would give 1.
            m_owner.mostAtOnce = std::max(m_owner.mostAtOnce, ++m_running);
            // The result is kept here so that the count goes down on success and on failure alike
            // before the coroutine leaves. A failed command comes out as a plain "command failed",
            // whatever the real error was.
            std::optional<QString> output;
            try {
                output = co_await m_real->runCommandWithOutputCeiling(command, ceiling, token);
            } catch (...) {
            }
            --m_running;
            if (!output)
                throw SSHError::other("command failed");
            co_return *output;
        }
        QCoro::Task<std::shared_ptr<SSHTerminalChannel>> doOpenTerminal(int columns,
                                                                        int rows) override {
            // Terminals and closing pass straight through and are not among the counted commands.
            return m_real->openTerminal(columns, rows);
        }
        QCoro::Task<void> doClose() override { return m_real->close(); }

    private:
        std::shared_ptr<SSHConnection> m_real;
        CommandCountingFactory& m_owner;
        int m_running = 0;
    };

    std::shared_ptr<SSHConnectionFactoryProviding> m_real;
};

// A real sshd with tmux, reached through the real connection factory (in-process SSH with the
// client key from the secret store), optionally through a relay that the test can cut.
class TerminalSessionModelIntegration : public ::testing::Test {
protected:
    // One sshd serves the whole suite, so tmux sessions would outlive the test that made them if
    // the fixture's destructor didn't end them.
    static void SetUpTestSuite() {
        sshd = new SshServer();
        sshd->start();
    }
    static void TearDownTestSuite() {
        delete sshd;
        sshd = nullptr;
    }

    TerminalSessionModelIntegration() : sleeper(clock) {
        // The key is stored under the account name that serverRecord() refers to, and before the
        // model is made.
        fixture.secretStore->save(sshd->clientPrivateKey(), keyAccount);
        fixture.make();
    }
    ~TerminalSessionModelIntegration() override {
        // The models go first, while the server and the services they use are still there and
        // before their tmux sessions are killed under them.
        panes.clear();
        // Ends the tmux server behind each socket in the user's tmux directory, not just the
        // default one. With no sockets the pattern stays as it is written and the -e test skips
        // it; the closing "true" makes the command succeed either way.
        tmux("for s in \"$TMUX_TMPDIR\"/tmux-$(id -u)/*; do [ -e \"$s\" ] && tmux -S \"$s\" "
             "kill-server; done; true");
    }

    TerminalSessionServices services() { return terminalSessionServicesOf(fixture); }

    // A test that wants to cut the link passes its relay's port here; the host, user and key stay
    // the same.
    Server serverRecord(int port) {
        Server server = namedServer(QStringLiteral("Loop"));
        server.hostname = sshd->host();
        server.port = port;
        server.username = sshd->keyUser();
        server.authMethod = ServerAuthMethod::importedKey(keyAccount);
        saveServers(fixture.savedServersService(), {server});
        return server;
    }

    // Overwrites the timing, log and clock, and fills in the virtual sleep only if the test gave
    // none. The returned reference stays good as more panes are added, since the vector holds
    // pointers, and ends when `panes` is cleared.
    TerminalSessionModel& pane(TerminalSessionModel::Dependencies dependencies = {}) {
        dependencies.tmuxTiming = TmuxService::Timing{50ms, 10000ms, 20ms, {}};
        dependencies.log = &fixture.log;
        if (!dependencies.sleep)
            dependencies.sleep = sleeper.sleeping();
        dependencies.clock = followedClock;
        panes.push_back(std::make_unique<TerminalSessionModel>(std::move(dependencies)));
        return *panes.back();
    }

    static TerminalSessionModel::SessionStart request(const Server& server, const QString& name) {
        TerminalSessionModel::SessionStart start;
        start.serverId = server.id;
        start.sessionName = name;
        return start;
    }

    static QByteArray tmux(const QString& command) { return sshd->runAsKeyUser(command); }
    // Escaped and put in single quotes, so the shell on the server hands the value to tmux as one
    // word. Callers add "=" in front of a session name to have it matched exactly and not as a
    // prefix.
    static QString quoted(const QString& value) { return "'" + TmuxCommands::escape(value) + "'"; }
    // A detached session with a shell and no status line, so the pane is the whole client.
    static void newSession(const QString& name, const QString& then = {}) {
        // The steps are joined with &&, so `then` runs only if the session was made and its status
        // line switched off.
        tmux("tmux new-session -d -x 80 -y 24 -s " + quoted(name) + " && tmux set-option -t " +
             quoted("=" + name + ":") + " status off" +
             (then.isEmpty() ? QString() : " && " + then));
    }
    // Keys typed before the shell shows its prompt can reach it half set up and be echoed twice.
    static bool shellIsReady(const QString& name) {
        return waitUntil([&] {
            return !QString::fromUtf8(tmux("tmux capture-pane -p -t " + quoted("=" + name + ":")))
                        .trimmed()
                        .isEmpty();
        });
    }
    static void type(const QString& name, const QString& line) {
        // -l sends the text as it is, so a word in it that happens to be a key name is not pressed
        // as that key. Enter has to be such a key, which is why it goes in a second call without
        // -l.
        tmux("tmux send-keys -t " + quoted("=" + name + ":") + " -l " + quoted(line) +
             " && tmux send-keys -t " + quoted("=" + name + ":") + " Enter");
    }
    static int attachedClients(const QString& name) {
        // tmux prints one line per client, so no output counts as 0.
        return QString::fromUtf8(tmux("tmux list-clients -t " + quoted("=" + name)))
            .split('\n', Qt::SkipEmptyParts)
            .size();
    }

    // Types a line into the pane as the emulator would hand it over.
    static void typeInPane(TerminalSessionModel& model, const QByteArray& keys) {
        // The keys carry the generation that is current at the time of the call, as keys from the
        // present attach would.
        TerminalOutboundForwarding::forward(model, model.attachGate().currentGeneration(),
                                            {{TerminalOutboundOrigin::userInput, keys}},
                                            QDateTime::currentDateTimeUtc());
    }
    // The whole line has to match, apart from white space at its end. The prompt line with "echo
    // hi" therefore does not pass for the output "hi".
    static bool showsLine(const EngineRenderer& renderer, const QString& line) {
        return renderer.text().contains(QRegularExpression(
            "^" + QRegularExpression::escape(line) + "\\s*$", QRegularExpression::MultilineOption));
    }

    // Advances virtual time in steps until the condition holds (real time runs meanwhile).
    bool advanceUntil(const std::function<bool()>& condition, std::chrono::seconds limit,
                      std::chrono::milliseconds step = 250ms) {
        // Each step gives the condition up to 20 ms of real time and then moves the clock on. A
        // limit of 10 s in steps of 250 ms is at most 40 steps, so about 0.8 s of real waiting;
        // the last look comes after the final step.
        for (auto passed = 0ms; passed < limit; passed += step) {
            if (waitUntil(condition, 20))
                return true;
            sleeper.advance(step);
        }
        return condition();
    }

    static SshServer* sshd;
    // The followed clock and the sleeper are both built from this value, so it has to be declared
    // before them.
    QDateTime clock = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    const FollowedClock followedClock{clock};
    ManualSleeper sleeper;
    AppModelFixture fixture;
    std::vector<std::unique_ptr<TerminalSessionModel>> panes;
};

SshServer* TerminalSessionModelIntegration::sshd = nullptr;

TEST_F(TerminalSessionModelIntegration, StartFeedsClearHistoryThenLiveOutput) {
    newSession("work");
    type("work", "echo earlier-output");
    // The newline in front tells the command's output from the typed command itself, where "echo "
    // stands before the same words.
    ASSERT_TRUE(waitUntil(
        [] { return tmux("tmux capture-pane -p -t '=work:'").contains("\nearlier-output"); }));
    const Server server = serverRecord(sshd->port());
    TerminalSessionModel& model = pane();
    EngineRenderer renderer;
    // Made unlike the session's own 80 by 24, so that the size printed further down can only come
    // from this renderer.
    renderer.terminal.resize(100, 30);
    model.attachRenderer(&renderer);

    runTask(model.start(request(server, "work"), services()));
    ASSERT_EQ(model.startupError().get(), std::nullopt);
    ASSERT_TRUE(model.channel());
    ASSERT_GE(renderer.feeds.size(), 2);
    // The clearing bytes come as a feed of their own ahead of the history, which they would
    // otherwise wipe.
    EXPECT_EQ(renderer.feeds[0].bytes.toHex(' '), "1b 63 1b 5b 33 4a 1b 5b 32 4a 1b 5b 48");
    const QByteArray prelude = renderer.feeds[1].bytes;
    const QByteArray opening = QStringLiteral("\r\n\u2014 recent history \u2014\r\n\r\n").toUtf8();
    const QByteArray closing =
        QStringLiteral("\r\n\r\n\u2014 end of history; live session below \u2014\r\n\r\n").toUtf8();
    // The sizes pin down the encoding: 2 bytes for the first line end, 3 for each dash, 16 for the
    // words with their spaces and 4 for the last two line ends make 28. The closing line has 4, 3,
    // 36, 3 and 4, which make 50.
    EXPECT_EQ(opening.size(), 28);
    EXPECT_EQ(closing.size(), 50);
    EXPECT_TRUE(prelude.startsWith(opening));
    EXPECT_TRUE(prelude.endsWith(closing));
    EXPECT_TRUE(prelude.contains("earlier-output"));

    typeInPane(model, "echo hi\r");
    EXPECT_TRUE(waitUntil([&] { return showsLine(renderer, "hi"); }))
        << renderer.text().toStdString();
    // stty prints rows before columns, so a client of 100 columns and 30 rows shows up as "30
    // 100". The session has no status line, which would take one of those rows.
    typeInPane(model, "stty size\r");
    EXPECT_TRUE(waitUntil([&] { return showsLine(renderer, "30 100"); }))
        << renderer.text().toStdString();
    // Programmatic text and typed keys share one road: they arrive in the order given.
    model.sendUserText(QStringLiteral("echo o"));
    typeInPane(model, "r");
    model.sendUserText(QStringLiteral("der\r"));
    // Only "o", "r" and "der" in this order print the word; a piece that overtook another would
    // spell something else.
    EXPECT_TRUE(waitUntil([&] { return showsLine(renderer, "order"); }));
}

// The pane's look and its history go out together, one round trip; a clean repaint reads no
// history at all.
TEST_F(TerminalSessionModelIntegration, ThePaneLookAndItsHistoryLeaveTogether) {
    newSession("together", "tmux send-keys -t '=together:' 'echo some-history' Enter");
    const Server server = serverRecord(sshd->port());
    // Built with the same helper and limit that the model is expected to use, because the commands
    // are compared as whole strings.
    const QString history =
        TmuxCommands::capturePaneScrollbackPlain("together", std::nullopt, 10000);
    for (const bool clean : {false, true}) {
        SCOPED_TRACE(clean ? "clean repaint" : "appeared");
        auto factory = std::make_shared<CommandCountingFactory>(
            fixture.serverConnectionsService().makeConnectionFactory());
        TerminalSessionModel::Dependencies dependencies;
        dependencies.connectionFactoryProvider = factory;
        TerminalSessionModel& model = pane(std::move(dependencies));
        TerminalSessionModel::SessionStart start = request(server, "together");
        start.forceCleanRepaint = clean;
        runTask(model.start(start, services()));
        ASSERT_TRUE(model.channel());
        const QStringList inspection{TmuxCommands::paneIsAlternate("together", std::nullopt),
                                     TmuxCommands::paneLayoutInfo("together", std::nullopt)};
        // The two inspection commands come first and in this order in both rounds.
        EXPECT_EQ(factory->commands.mid(0, 2), inspection);
        EXPECT_EQ(factory->commands.contains(history), !clean);
        // One after the other would give a peak of 1. The two inspections together give 2, and the
        // history sent along with them gives 3.
        EXPECT_EQ(factory->mostAtOnce, clean ? 2 : 3);
        // The first pane is taken down before the next round attaches a second one to the same
        // session.
        model.tearDown();
    }
}

TEST_F(TerminalSessionModelIntegration, KeysTypedWhileAttachingArriveInOrderWithoutAWarning) {
    newSession("early");
    ASSERT_TRUE(shellIsReady("early"));
    const Server server = serverRecord(sshd->port());
    TerminalSessionModel& model = pane();
    EngineRenderer renderer;
    model.attachRenderer(&renderer);

    // The task runs until it first has to wait and is then kept, not awaited, so the keys below
    // are typed while there is no channel yet.
    QCoro::Task<void> attaching = model.start(request(server, "early"), services());
    ASSERT_FALSE(model.channel()) << "still connecting";
    typeInPane(model, "echo typed-");
    typeInPane(model, "while-");
    typeInPane(model, "attaching\r");
    EXPECT_EQ(model.channelWarning().get(), std::nullopt);
    runTask(std::move(attaching));
    ASSERT_TRUE(model.channel());
    typeInPane(model, "echo after\r");
    // The echo's line starts with its output; on a busy machine the shell's redraw of the typed
    // line can leave part of it behind there.
    EXPECT_TRUE(waitUntil([] {
        const QString screen = QString::fromUtf8(tmux("tmux capture-pane -p -t '=early:'"));
        return screen.contains(QRegularExpression("\ntyped-while-attaching(.|\n)*\nafter\n"));
    })) << tmux("tmux capture-pane -p -t '=early:'").toStdString();
    EXPECT_EQ(model.channelWarning().get(), std::nullopt);

    // A key that reaches the server takes down an earlier warning.
    model.setChannelWarning(QStringLiteral("Keystrokes aren't reaching the server: timed out"));
    typeInPane(model, "x");
    EXPECT_TRUE(waitUntil([&] { return !model.channelWarning().get(); }));
}

// A start that replaces one still connecting to the same session, as a refresh does, sends the
// keys typed during both, in order.
TEST_F(TerminalSessionModelIntegration, KeysHeldAcrossARestartArriveOnce) {
    newSession("again");
    ASSERT_TRUE(shellIsReady("again"));
    const Server server = serverRecord(sshd->port());
    auto factory =
        std::make_shared<GatedFactory>(fixture.serverConnectionsService().makeConnectionFactory());
    TerminalSessionModel::Dependencies dependencies;
    dependencies.connectionFactoryProvider = factory;
    TerminalSessionModel& model = pane(std::move(dependencies));
    // This start stops at the gate, so the second one is sure to replace it before it has a
    // connection.
    QCoro::Task<void> first = model.start(request(server, "again"), services());
    typeInPane(model, "echo held-");
    QCoro::Task<void> second = model.start(request(server, "again"), services());
    typeInPane(model, "across\r");
    // Both connects are waiting by now, so one opening serves them both. The replaced task is
    // still run to its end below.
    factory->open();
    runTask(std::move(first));
    runTask(std::move(second));
    ASSERT_TRUE(model.channel());
    EXPECT_TRUE(waitUntil([] {
        // The whole line has to be there: keys of only one start would print half of it, and keys
        // sent twice would change it.
        return tmux("tmux capture-pane -p -t '=again:'").contains("\nheld-across\n");
    })) << tmux("tmux capture-pane -p -t '=again:'").toStdString();
    EXPECT_EQ(model.channelWarning().get(), std::nullopt);
}

TEST_F(TerminalSessionModelIntegration, NoHistoryOnTheAlternateScreenOrWithSeveralPanes) {
    const Server server = serverRecord(sshd->port());
    // Each set-up leaves the session in a state where the plain history of one pane would not fit
    // what the client shows: a full-screen program, a second pane and a second window.
    struct Case {
        QString name;
        QString setUp;
    };
    // Of the four backslashes C++ leaves two, and the double quotes of the server's shell leave
    // one. printf in the pane's shell then gets \033 and makes the escape character from it.
    const Case cases[] = {
        {"alt", "tmux send-keys -t '=alt:' \"printf '\\\\033[?1049h'; echo on-alt\" Enter"},
        {"split", "tmux split-window -t '=split:'"},
        {"windows", "tmux new-window -t '=windows:'"},
    };
    for (const Case& c : cases) {
        newSession(c.name, "tmux send-keys -t " + quoted("=" + c.name + ":") +
                               " 'echo some-history' Enter && " + c.setUp);
        // send-keys returns before the shell has run what was typed, so this gives it time to
        // switch screens before start() looks at the pane.
        QThread::msleep(300);
        TerminalSessionModel& model = pane();
        EngineRenderer renderer;
        model.attachRenderer(&renderer);
        runTask(model.start(request(server, c.name), services()));
        ASSERT_TRUE(model.channel()) << c.name.toStdString();
        // These words are in the line that opens a history, so without them no history was fed.
        EXPECT_FALSE(renderer.fedBytes().contains("recent history")) << c.name.toStdString();
        model.tearDown();
    }
}

TEST_F(TerminalSessionModelIntegration, AVanishedSessionIsForgottenWithoutRecovery) {
    const Server server = serverRecord(sshd->port());
    // The entry is put there so that the empty list at the end means something: it shows the
    // session was taken out of the recently used ones.
    RecentlyUsedSession recent;
    recent.serverId = server.id;
    recent.tmuxSessionName = "gone";
    recent.lastUsedAt = QDateTime::currentDateTimeUtc();
    showRecentlyUsed(fixture, {recent});
    TerminalSessionModel& model = pane();
    runTask(model.start(request(server, "gone"), services()));
    EXPECT_EQ(model.startupError().get(),
              QStringLiteral("The session \u201cgone\u201d isn't running on the server anymore."));
    EXPECT_EQ(model.startupDiagnostic().get(), std::nullopt);
    EXPECT_TRUE(fixture.favorites().recentlyUsedSessions()().isEmpty()); // forgotten everywhere
    // A session that is gone is a final answer from a server that works, unlike a lost link, so no
    // recovery is left waiting.
    EXPECT_FALSE(model.awaitingConnectivityRecovery());
    EXPECT_FALSE(model.hasPeriodicRecoveryRearmTask());
    EXPECT_FALSE(model.channel());
}

// System ssh hands over its failure text and the stream's end in one go, after the login
// shell's own words: a terminal the server refuses before the pane's pump starts shows both, and
// the pane ends.
TEST_F(TerminalSessionModelIntegration, ATerminalRefusedAtOnceOverSystemSshShowsWhyAndEnds) {
    // A server of its own, because the profile written below would break the logins of the tests
    // that share the other one.
    SshServer refusing;
    refusing.start();
    // The login shell gives up before it reads the attach line, as a disabled account's does,
    // and leaves a file that says it has.
    const QString gaveUp = refusing.keyUserHome() + QStringLiteral("/gave-up");
    QFile profile(refusing.keyUserHome() + QStringLiteral("/.profile"));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    profile.write("echo 'This account is currently not available.'; touch \"$HOME/gave-up\"; "
                  "exit 1\n");
    profile.close();
    const auto connection = systemSshConnection(refusing);
    const auto channel = runTask(connection->openTerminal(80, 24));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(gaveUp); })) << "the login shell never ran";
    // ssh reports its end a moment after it exits; the pump starts once all of it is there.
    runEventsFor(1000);
    TerminalSessionModel& model = pane();
    EngineRenderer renderer;
    model.attachRenderer(&renderer);
    // The pump is called directly, without start(), so that the channel already holds the text and
    // its end when the reading begins.
    model.pumpOutput(channel);
    EXPECT_TRUE(waitUntil([&] { return model.connectionEnded().get(); }, 5000))
        << renderer.text().toStdString();
    const QString shown = renderer.text();
    EXPECT_TRUE(shown.contains(QStringLiteral("This account is currently not available.")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("ssh exited with status 1."))) << shown.toStdString();
    model.tearDown();
    runTask(connection->close());
}

TEST_F(TerminalSessionModelIntegration, TransientConnectFailuresAreRetriedAfterOneAndThreeSeconds) {
    newSession("retry");
    const Server server = serverRecord(sshd->port());
    struct Case {
        int unreachable;
        std::optional<SSHError> failWith;
        int calls;
        bool live;
        // The waits the model asked for, in order. Two unreachable tries use both waits and the
        // third call succeeds. A third failure ends the start with an error and no further wait,
        // and a refused login is not tried again at all.
        std::vector<std::chrono::nanoseconds> waits;
    };
    const Case cases[] = {
        {2, std::nullopt, 3, true, {1s, 3s}},
        {3, std::nullopt, 3, false, {1s, 3s}},
        {0, SSHError::authenticationFailed("Permission denied"), 1, false, {}},
    };
    for (const Case& c : cases) {
        auto factory = std::make_shared<FlakyFactory>(
            fixture.serverConnectionsService().makeConnectionFactory());
        factory->unreachableTries = c.unreachable;
        factory->failWith = c.failWith;
        std::vector<std::chrono::nanoseconds> waits;
        TerminalSessionModel::Dependencies dependencies;
        dependencies.connectionFactoryProvider = factory;
        // Notes the wait and returns at once, so the retries take no time, real or virtual.
        dependencies.transientRetrySleep = sleepingBy(
            [&waits](std::chrono::nanoseconds wait, CancellationToken) -> QCoro::Task<void> {
                waits.push_back(wait);
                co_return;
            });
        TerminalSessionModel& model = pane(std::move(dependencies));
        runTask(model.start(request(server, "retry"), services()));
        EXPECT_EQ(factory->calls, c.calls);
        EXPECT_EQ(waits, c.waits);
        EXPECT_EQ(model.channel() != nullptr, c.live);
        EXPECT_EQ(model.startupError().get().has_value(), !c.live);
        // Taken down in each round, so that the next case starts with no pane attached to the
        // session.
        model.tearDown();
    }
}

// A pane closed while it connects does no more work: an answer that comes later is closed
// unattached, and a transient failure is not retried.
TEST_F(TerminalSessionModelIntegration, APaneClosedWhileItConnectsDoesNoMoreWork) {
    newSession("closing");
    const Server server = serverRecord(sshd->port());
    for (const bool unreachable : {false, true}) {
        SCOPED_TRACE(unreachable ? "unreachable" : "answers");
        auto factory = std::make_shared<GatedFactory>(
            fixture.serverConnectionsService().makeConnectionFactory());
        factory->unreachable = unreachable;
        int retrySleeps = 0;
        TerminalSessionModel::Dependencies dependencies;
        dependencies.connectionFactoryProvider = factory;
        dependencies.transientRetrySleep = sleepingBy(
            [&retrySleeps](std::chrono::nanoseconds, CancellationToken) -> QCoro::Task<void> {
                ++retrySleeps;
                co_return;
            });
        TerminalSessionModel& model = pane(std::move(dependencies));
        QCoro::Task<void> start = model.start(request(server, "closing"), services());
        // Makes sure the connect has reached the gate; a pane closed before that would test
        // something else.
        ASSERT_TRUE(waitUntil([&] { return factory->calls == 1; }));
        model.tearDown();
        // The model itself is destroyed while its start still waits at the gate. The task is held
        // here, outside the model, and must finish without it once the gate opens.
        panes.clear();
        factory->open();
        ASSERT_TRUE(waitUntil([&] { return start.isReady(); }));
        EXPECT_EQ(factory->calls, 1);
        // This count matters in the unreachable round and the attached clients in the other one,
        // but both have to be 0 either way.
        EXPECT_EQ(retrySleeps, 0);
        EXPECT_EQ(attachedClients("closing"), 0);
    }
}

TEST_F(TerminalSessionModelIntegration, ASecondStartLeavesOnlyItsOwnChannel) {
    newSession("twice");
    const Server server = serverRecord(sshd->port());
    TerminalSessionModel& model = pane();
    // Neither task is awaited before the other is made, so the second start overtakes the first
    // while that one is still connecting.
    auto first = model.start(request(server, "twice"), services());
    auto second = model.start(request(server, "twice"), services());
    runTask(std::move(first));
    runTask(std::move(second));
    ASSERT_TRUE(model.channel());
    EXPECT_EQ(model.startupError().get(), std::nullopt);
    // Polled, because a client that the replaced start may have left takes a moment to go.
    EXPECT_TRUE(waitUntil([] { return attachedClients("twice") == 1; }));
}

// The test's own tmux calls log in too, so the count covers only the panes and the listing.
TEST_F(TerminalSessionModelIntegration, ThreePanesAndTheSessionListShareOneLogin) {
    // sshd writes this line once for each login with a key, so counting it counts logins.
    const auto logins = [] { return int(sshd->log().count("Accepted publickey")); };
    const Server server = serverRecord(sshd->port());
    const QStringList names{"first", "second", "third"};
    for (const QString& name : names)
        newSession(name);
    // Read after the sessions were made. From here to the final count no tmux() call may be added,
    // or its login would be counted as well.
    const int before = logins();
    for (const QString& name : names) {
        TerminalSessionModel& model = pane();
        runTask(model.start(request(server, name), services()));
        ASSERT_TRUE(model.channel()) << name.toStdString();
    }
    runTask(fixture.sessionDiscoveryService().refreshSessions(server.id));
    EXPECT_EQ(logins() - before, 1) << sshd->log().toStdString();
}

TEST_F(TerminalSessionModelIntegration, DetachClosesTheChannelAndLeavesTheSessionRunning) {
    // Under another prefix the classic detach keys would reach the program.
    newSession("keep", "tmux set-option -t '=keep:' prefix C-a");
    const Server server = serverRecord(sshd->port());
    TerminalSessionModel& model = pane();
    runTask(model.start(request(server, "keep"), services()));
    ASSERT_TRUE(model.channel());
    ASSERT_TRUE(waitUntil([] { return attachedClients("keep") == 1; }));

    runTask(model.detach());
    EXPECT_FALSE(model.channel());
    EXPECT_TRUE(waitUntil([] { return attachedClients("keep") == 0; }));
    // Only the client is gone; the session and its shell go on.
    EXPECT_EQ(tmux("tmux has-session -t '=keep' && echo present").trimmed(), "present");
    // Detaching on purpose is not reported as a lost connection, and no warning is shown for it.
    EXPECT_FALSE(model.connectionEnded().get());
    EXPECT_EQ(model.channelWarning().get(), std::nullopt);

    // With no channel left a second detach has nothing to close, and all it leaves is the warning.
    runTask(model.detach());
    EXPECT_EQ(model.channelWarning().get(), TerminalSessionModel::noLiveConnectionMessage());
}

TEST_F(TerminalSessionModelIntegration, RefreshBlanksTheScreenAndAttachesAgain) {
    newSession("fresh");
    const Server server = serverRecord(sshd->port());
    TerminalSessionModel& model = pane();
    EngineRenderer renderer;
    model.attachRenderer(&renderer);
    runTask(model.start(request(server, "fresh"), services()));
    ASSERT_TRUE(model.channel());
    const auto firstChannel = model.channel();

    // A request of a superseded generation does nothing.
    runTask(model.refresh(services(), model.attachGate().currentGeneration() - 1));
    EXPECT_EQ(model.channel(), firstChannel);

    // The index of the first feed that the refresh adds.
    const int fedBefore = renderer.feeds.size();
    runTask(model.refresh(services(), model.attachGate().currentGeneration()));
    ASSERT_GT(renderer.feeds.size(), fedBefore + 1);
    // The refresh blanks the screen first, and the start that follows clears it again with bytes
    // of its own before anything else is fed.
    EXPECT_EQ(renderer.feeds[fedBefore].bytes, TerminalRefreshPlan::clearDisplayBytes());
    EXPECT_EQ(renderer.feeds[fedBefore + 1].bytes,
              TerminalSessionModel::clearTerminalDisplayBytes());
    ASSERT_TRUE(model.channel());
    // A new channel, and below just one client: the old one was let go, not kept beside it.
    EXPECT_NE(model.channel(), firstChannel);
    EXPECT_FALSE(model.manualRefreshInProgress());
    EXPECT_TRUE(waitUntil([] { return attachedClients("fresh") == 1; }));
}

TEST_F(TerminalSessionModelIntegration, ACutLinkReattachesAfterTwoToTwoAndAHalfSeconds) {
    FreezableTcpRelay relay(sshd->host(), sshd->port());
    newSession("cut");
    const Server server = serverRecord(relay.port());
    int starts = 0;
    TerminalSessionModel::Dependencies dependencies;
    // The hook runs at each attach, so after the first start the count is 1 and it stays there
    // until a reattach gets through.
    dependencies.terminalReplyActivationHook = [&starts](TerminalChannelIdentity) {
        ++starts;
        return []() -> QCoro::Task<void> { co_return; }();
    };
    TerminalSessionModel& model = pane(std::move(dependencies));
    EngineRenderer renderer;
    model.attachRenderer(&renderer);
    runTask(model.start(request(server, "cut"), services()));
    ASSERT_TRUE(model.channel());

    // Waits asked for during the first start are left out of the search below.
    const std::size_t before = sleeper.requested.size();
    relay.cut();
    // Finds the reattach wait among the others the model asks for. Those under a second are passed
    // over, as the backoff begins at 2 s.
    const auto firstLongSleep = [&]() -> std::optional<std::chrono::nanoseconds> {
        for (std::size_t i = before; i < sleeper.requested.size(); ++i)
            if (sleeper.requested[i] >= 1s)
                return sleeper.requested[i];
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return firstLongSleep().has_value(); }));
    EXPECT_TRUE(model.reconnectLoopActive().get());
    EXPECT_EQ(model.channelWarning().get(), QStringLiteral("Reconnecting to the server\u2026"));
    const auto wait = *firstLongSleep();
    EXPECT_GE(wait, 2000ms);
    EXPECT_LE(wait, 2500ms);

    // Stops one millisecond short: for a wait of 2300 ms the clock moves by 2299. The real pause
    // and the drain then give an attach that came too early the time to show itself.
    sleeper.advance(std::chrono::duration_cast<std::chrono::milliseconds>(wait) - 1ms);
    QThread::msleep(200);
    ManualSleeper::drain();
    EXPECT_TRUE(model.reconnectLoopActive().get());
    EXPECT_EQ(starts, 1); // no attach yet
    // The last millisecond ends the wait.
    sleeper.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return !model.reconnectLoopActive().get(); }));
    ASSERT_TRUE(model.channel());
    EXPECT_EQ(model.channelWarning().get(), std::nullopt);
    EXPECT_FALSE(model.connectionEnded().get());
    typeInPane(model, "echo back-again\r");
    EXPECT_TRUE(waitUntil([&] { return showsLine(renderer, "back-again"); }));
}

// Keys typed while the pane reconnects are not kept for later: they are refused, and the warning
// says so for as long as the reconnect runs, through a failed attempt too.
TEST_F(TerminalSessionModelIntegration, KeysTypedWhileReconnectingAreRefusedWithAWarning) {
    // The session's traffic goes through the relay, while the test's own tmux commands reach sshd
    // directly and keep working after the cut.
    FreezableTcpRelay relay(sshd->host(), sshd->port());
    newSession("refused");
    ASSERT_TRUE(shellIsReady("refused"));
    const Server server = serverRecord(relay.port());
    auto factory =
        std::make_shared<FlakyFactory>(fixture.serverConnectionsService().makeConnectionFactory());
    TerminalSessionModel::Dependencies dependencies;
    dependencies.connectionFactoryProvider = factory;
    TerminalSessionModel& model = pane(std::move(dependencies));
    runTask(model.start(request(server, "refused"), services()));
    ASSERT_TRUE(model.channel());
    relay.cut();
    // This warning shows that the model has noticed the cut; keys typed before that would still go
    // to the old channel.
    ASSERT_TRUE(waitUntil([&] {
        return model.channelWarning().get() == QStringLiteral("Reconnecting to the server\u2026");
    }));

    typeInPane(model, "echo lost-");
    typeInPane(model, "key\r");
    const QString refused =
        QStringLiteral("Keystrokes aren't reaching the server \u2014 reconnecting\u2026");
    EXPECT_EQ(model.channelWarning().get(), refused);
    // Set while the loop waits, so the next attempt is the one that fails.
    factory->failWith = SSHError::other("refused for the test");
    // The failed attempt is over once the loop waits again.
    const std::size_t sleeps = sleeper.requested.size();
    // The first start was call 1 and the failed attempt is call 2.
    ASSERT_TRUE(advanceUntil(
        [&] { return factory->calls == 2 && sleeper.requested.size() > sleeps; }, 10s));
    EXPECT_TRUE(model.reconnectLoopActive().get());
    EXPECT_EQ(model.channelWarning().get(), refused);

    // The attempt after this one reaches the server again, and the session takes keys as before.
    factory->failWith.reset();
    ASSERT_TRUE(advanceUntil([&] { return !model.reconnectLoopActive().get(); }, 20s));
    ASSERT_TRUE(model.channel());
    EXPECT_EQ(model.channelWarning().get(), std::nullopt);
    typeInPane(model, "echo back\r");
    ASSERT_TRUE(
        waitUntil([] { return tmux("tmux capture-pane -p -t '=refused:'").contains("\nback\n"); }));
    // The prompt would show the typed text even if the command had not run, so its absence means
    // that neither part arrived.
    EXPECT_FALSE(tmux("tmux capture-pane -p -t '=refused:'").contains("lost-key"));
}

// Keys typed while a reconnect attempt is connecting are refused too, not sent once it is back.
TEST_F(TerminalSessionModelIntegration, KeysTypedDuringAReconnectAttemptAreNotSentLater) {
    FreezableTcpRelay relay(sshd->host(), sshd->port());
    newSession("attempt");
    ASSERT_TRUE(shellIsReady("attempt"));
    const Server server = serverRecord(relay.port());
    auto factory =
        std::make_shared<GatedFactory>(fixture.serverConnectionsService().makeConnectionFactory());
    TerminalSessionModel::Dependencies dependencies;
    dependencies.connectionFactoryProvider = factory;
    TerminalSessionModel& model = pane(std::move(dependencies));
    // The timer fires only once runTask() turns the event loop, and by then the first connect is
    // waiting for it.
    factory->open();
    runTask(model.start(request(server, "attempt"), services()));
    ASSERT_TRUE(model.channel());
    relay.cut();
    // The second call is the reattach, which now stands at the closed gate. The keys below are
    // thus typed in the middle of an attempt and not between two.
    ASSERT_TRUE(advanceUntil([&] { return factory->calls == 2; }, 10s));

    typeInPane(model, "echo during-attempt\r");
    EXPECT_EQ(model.channelWarning().get(),
              QStringLiteral("Keystrokes aren't reaching the server \u2014 reconnecting\u2026"));
    factory->open();
    ASSERT_TRUE(waitUntil([&] { return !model.reconnectLoopActive().get(); }, 20000));
    ASSERT_TRUE(model.channel());
    typeInPane(model, "echo after-attempt\r");
    ASSERT_TRUE(waitUntil(
        [] { return tmux("tmux capture-pane -p -t '=attempt:'").contains("\nafter-attempt\n"); }));
    // Looked at only after the later command has printed its line, so held keys would have had
    // their chance to show up before it.
    EXPECT_FALSE(tmux("tmux capture-pane -p -t '=attempt:'").contains("during-attempt"));
}

TEST_F(TerminalSessionModelIntegration, AServerThatAnswersEndsTheBackoffAtOnce) {
    FreezableTcpRelay relay(sshd->host(), sshd->port());
    newSession("answer");
    const Server server = serverRecord(relay.port());
    TerminalSessionModel& model = pane();
    runTask(model.start(request(server, "answer"), services()));
    ASSERT_TRUE(model.channel());
    const std::size_t before = sleeper.requested.size();
    relay.cut();
    // Waits until the loop is in its backoff, so that the answer below has a wait to cut short.
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(sleeper.requested.begin() + std::ptrdiff_t(before),
                           sleeper.requested.end(),
                           [](std::chrono::nanoseconds wait) { return wait >= 1s; });
    }));
    EXPECT_EQ(model.channelWarning().get(), QStringLiteral("Reconnecting to the server\u2026"));

    model.serverAnswered(); // no virtual time passes
    ASSERT_TRUE(waitUntil([&] { return !model.reconnectLoopActive().get(); }, 30000));
    EXPECT_TRUE(model.channel());
    EXPECT_EQ(model.channelWarning().get(), std::nullopt);
}

TEST_F(TerminalSessionModelIntegration, PanesOfOneServerReattachOneAfterTheOther) {
    FreezableTcpRelay relay(sshd->host(), sshd->port());
    newSession("one");
    newSession("two");
    const Server server = serverRecord(relay.port());
    // Each reattach notes whether the other pane was live when it began.
    QStringList attaches;
    // Null until each pane is made, so the hook finds no other pane when the first one starts.
    std::array<TerminalSessionModel*, 2> models{};
    auto hookFor = [&](int index) {
        // `index` is copied because it is a parameter of hookFor() and gone when the hook runs;
        // the rest is captured by reference and lives in the test.
        return [&, index](TerminalChannelIdentity identity) -> QCoro::Task<void> {
            const TerminalSessionModel* other = models[1 - index];
            // "+" means the other pane exists and isn't reconnecting, "-" that it is missing or
            // still down.
            attaches.append(identity.sessionName +
                            (other && !other->reconnectLoopActive().get() ? "+" : "-"));
            co_return;
        };
    };
    for (int index : {0, 1}) {
        TerminalSessionModel::Dependencies dependencies;
        dependencies.terminalReplyActivationHook = hookFor(index);
        // Without jitter both panes ask for exactly 2000 ms, so their attempts fall due together
        // and only the model can put them in order.
        dependencies.jitter = std::make_shared<FixedJitter>(FixedJitter::none);
        models[index] = &pane(std::move(dependencies));
        runTask(models[index]->start(request(server, index == 0 ? "one" : "two"), services()));
        ASSERT_TRUE(models[index]->channel());
    }
    // Drops the notes of the two first starts, so that only the reattaches are left.
    attaches.clear();
    relay.cut();
    ASSERT_TRUE(waitUntil([&] {
        return models[0]->reconnectLoopActive().get() && models[1]->reconnectLoopActive().get();
    }));
    ASSERT_TRUE(waitUntil([&] {
        return std::count(sleeper.requested.begin(), sleeper.requested.end(), 2000ms) == 2;
    }));
    sleeper.advance(2000ms); // both waits end together (no jitter)
    ASSERT_TRUE(waitUntil(
        [&] {
            return !models[0]->reconnectLoopActive().get() &&
                   !models[1]->reconnectLoopActive().get();
        },
        30000));
    EXPECT_EQ(models[0]->startupError().get(), std::nullopt);
    EXPECT_EQ(models[1]->startupError().get(), std::nullopt);
    ASSERT_EQ(attaches.size(), 2);
    // The first attach began with the other pane down; the second only after the first was live.
    EXPECT_TRUE(attaches[0].endsWith('-'));
    EXPECT_TRUE(attaches[1].endsWith('+'));
}

TEST_F(TerminalSessionModelIntegration, FiveFailedReattachesGiveUpThenRecoveryReArms) {
    FreezableTcpRelay relay(sshd->host(), sshd->port());
    newSession("lost");
    const Server server = serverRecord(relay.port());
    auto factory =
        std::make_shared<FlakyFactory>(fixture.serverConnectionsService().makeConnectionFactory());
    TerminalSessionModel::Dependencies dependencies;
    dependencies.connectionFactoryProvider = factory;
    // Each wait is as long as the jitter can make it.
    dependencies.jitter = std::make_shared<FixedJitter>(FixedJitter::whole);
    TerminalSessionModel& model = pane(std::move(dependencies));
    runTask(model.start(request(server, "lost"), services()));
    ASSERT_TRUE(model.channel());

    // Stays set for the rest of the test, so each reattach attempt fails.
    factory->failWith = SSHError::authenticationFailed("Permission denied (publickey).");
    relay.cut();
    ASSERT_TRUE(waitUntil([&] { return model.reconnectLoopActive().get(); }));
    typeInPane(model, "x");
    EXPECT_EQ(model.channelWarning().get(),
              QStringLiteral("Keystrokes aren't reaching the server \u2014 reconnecting\u2026"));
    // Counts the messages in the "reconnect" category. Each give-up writes two, a sentence and an
    // event, so 2 means one give-up and 10 means five.
    const auto gaveUp = [&] { return logMessages(fixture.log, "reconnect").size(); };
    ASSERT_TRUE(advanceUntil([&] { return gaveUp() == 2; }, 120s, 2500ms));
    // Keys typed once the loop has given up are reported too.
    typeInPane(model, "y");
    EXPECT_EQ(model.channelWarning().get(),
              QStringLiteral("Keystrokes aren't reaching the server \u2014 no live connection. "
                             "Refresh or reconnect this session to keep typing."));
    EXPECT_EQ(logMessages(fixture.log, "reconnect")[0],
              "Auto-reattach gave up for 'lost' after 5 attempt(s) \u2014 budget exhausted without "
              "recovering.");
    EXPECT_TRUE(logMessages(fixture.log, "reconnect")[1].startsWith(
        "PLT-EVENT|reconnect_gave_up|reconnect|{\"attempts\":\"5\",\"server\":\"" +
        server.id.toString(QUuid::WithoutBraces).toUpper() + "\",\"session\":\"lost\","));
    EXPECT_TRUE(model.connectionEnded().get());
    EXPECT_TRUE(model.awaitingConnectivityRecovery());
    // The first start and five failed reattaches.
    EXPECT_EQ(factory->calls, 6);

    // Each give-up re-arms later: after 20 s, 60 s, 180 s, then every 300 s.
    ASSERT_TRUE(advanceUntil([&] { return gaveUp() == 10; }, 1500s, 2500ms));
    std::vector<std::chrono::nanoseconds> rearms;
    // The list holds the waits of the attempts as well, so the re-arm waits are picked out by
    // their exact lengths. The fifth give-up has already asked for its own wait, hence the second
    // 300 s.
    for (const auto wait : sleeper.requested)
        if (wait == 20s || wait == 60s || wait == 180s || wait == 300s)
            rearms.push_back(wait);
    EXPECT_EQ(rearms, (std::vector<std::chrono::nanoseconds>{20s, 60s, 180s, 300s, 300s}));
}

} // namespace

// A clean repaint records the server-side pane first: repeated tmux status bars give the
// warning with the sample bar last; a failing capture and count, no layout and a cancelled start
// give the info line, "layout=unknown" and "attachedClients=0", or nothing at all.
TEST_F(TerminalSessionModelIntegration, CleanRepaintRecordsTheDuplicateStatusBarFinding) {
    newSession("work");
    // %1 takes the last digit of the minute, so the three bars read 14:31, 14:32 and 14:33 and
    // differ in nothing else.
    const QString bar = QStringLiteral("[work] 0:claude* 1:bash-   \"devbox\" 14:3%1 16-Dec-26");
    tmux("printf '%s\\nx\\n%s\\nx\\n%s\\n' " + quoted(bar.arg(1)) + " " + quoted(bar.arg(2)) + " " +
         quoted(bar.arg(3)) + " > bars.txt");
    type("work", "cat bars.txt");
    // The typed command holds no "[work]" and the session has no status line of its own, so the
    // three matches are the printed bars.
    ASSERT_TRUE(
        waitUntil([] { return tmux("tmux capture-pane -p -t '=work:'").count("[work]") == 3; }));
    const Server server = serverRecord(sshd->port());
    // Records as the pane does, and keeps what it recorded.
    struct Recorder final : TerminalSessionNeighbours {
        explicit Recorder(DiagnosticLog& into) : log(into) {}
        QCoro::Task<void> recordDuplicateBarDiagnostic(DuplicateBarDiagnostic diagnostic) override {
            seen = diagnostic;
            co_await TerminalSessionModel::recordDuplicateBarDiagnostic(diagnostic, log);
        }
        DiagnosticLog& log;
        std::optional<DuplicateBarDiagnostic> seen;
    } recorder(fixture.log);
    const std::optional<TerminalSessionNeighbours::DuplicateBarDiagnostic>& seen = recorder.seen;
    TerminalSessionModel::Dependencies dependencies;
    dependencies.neighbours = recorder;
    TerminalSessionModel& model = pane(std::move(dependencies));
    TerminalSessionModel::SessionStart start = request(server, "work");
    start.forceCleanRepaint = true;
    runTask(model.start(start, services()));
    ASSERT_EQ(model.startupError().get(), std::nullopt);
    ASSERT_TRUE(seen);
    const QStringList repaired = logMessages(fixture.log, "FixDisplay");
    ASSERT_EQ(repaired.size(), 1);
    // The three bars count as one distinct bar seen three times, so the clock plays no part in the
    // comparison. The sample has its runs of spaces shortened and stops before the time. No client
    // is counted, because the recording is done before the pane attaches.
    EXPECT_EQ(repaired.front(), "Repaired duplicate status bars (case A). distinctBars=1 "
                                "maxRepeats=3 altScreen=false layout=panes=1 windows=1 "
                                "attachedClients=0 bar=\"[work] 0:claude* 1:bash- \"devbox\"\"");

    TerminalSessionNeighbours::DuplicateBarDiagnostic elsewhere = *seen;
    // No session has this name, so tmux can neither capture its pane nor list its clients, and the
    // count falls back to 0.
    elsewhere.session.sessionName = QStringLiteral("no-such-session");
    elsewhere.layout.reset();
    elsewhere.isAltScreen = true;
    runTask(TerminalSessionModel::recordDuplicateBarDiagnostic(elsewhere, fixture.log));
    EXPECT_EQ(logMessages(fixture.log, "FixDisplay").last(),
              "Clean reattach requested; no duplicate-status-bar signature found in capture. "
              "altScreen=true layout=unknown attachedClients=0");

    TerminalSessionNeighbours::DuplicateBarDiagnostic cancelled = *seen;
    // A fresh token is cancelled, so the one that came with the pane's own record is left alone.
    cancelled.cancellation = CancellationToken();
    cancelled.cancellation.cancel();
    runTask(TerminalSessionModel::recordDuplicateBarDiagnostic(cancelled, fixture.log));
    // Still the two messages from before; the cancelled recording added none.
    EXPECT_EQ(logMessages(fixture.log, "FixDisplay").size(), 2);
}

// A sampled agent gets the voice markers typed exactly, carriage returns included.
TEST_F(TerminalSessionModelIntegration, VoiceMarkersReachTheSessionByteForByte) {
    // The shell is replaced by a program that writes down what it reads. Raw mode keeps the
    // terminal from turning a carriage return into a newline and from holding input back until a
    // line ends, and without echo nothing typed is printed back.
    newSession("voice",
               "tmux respawn-pane -k -t '=voice:' 'stty raw -echo; cat > \"$HOME/voice-typed\"'");
    const Server server = serverRecord(sshd->port());
    TerminalSessionModel& model = pane();
    runTask(model.start(request(server, "voice"), services()));
    ASSERT_TRUE(model.channel());
    pelicarte::testing::SampledValues(fixture.statusSamplingService())
        .states({{SessionStateKey{server.id, QStringLiteral("voice"), std::nullopt},
                  AwaitingState::agentBusy}});

    model.setVoiceEnabled(true);
    model.setVoiceEnabled(false);
    const QByteArray expected =
        (TerminalSessionModel::voiceOnMarker() + TerminalSessionModel::voiceOffMarker()).toUtf8();
    // The whole file is compared, so a missing, changed or extra byte, or the two markers in the
    // wrong order, makes the wait fail.
    EXPECT_TRUE(waitUntil([&] { return tmux("cat \"$HOME/voice-typed\"") == expected; }))
        << tmux("cat \"$HOME/voice-typed\"").toStdString();
}
