/*
 * Drives the shared and the in-process SSH connections against a real sshd and judges sharing by
 * how many key logins that sshd writes to its log. An opener supplies connections of one
 * transport, pool() wraps it in a pool, and the helpers lease from the pool, run commands,
 * terminals or an upload, and close what they took. One server and its log serve a whole test, so
 * tests that loop note the login count first and compare the difference. Faults come from a relay
 * that cuts or freezes the link, or from ending, pausing or restarting the server's sessions.
 */
#include "PelicarteCore/persistence/InMemoryKnownHostsStore.h"
#include "PelicarteCore/ssh/InProcessSSHConnection.h"
#include "PelicarteCore/ssh/SharedSSHConnections.h"

#include "support/FreezableTcpRelay.h"
#include "support/RunTask.h"
#include "support/SshServer.h"
#include "support/SystemSshTestConnection.h"
#include "support/TerminalReading.h"
#include "support/ThreadCensus.h"
#include "support/WaitUntil.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::FreezableTcpRelay;
using pelicarte::testing::openDescriptors;
using pelicarte::testing::readTerminalUntil;
using pelicarte::testing::runTask;
using pelicarte::testing::runTaskWithin;
using pelicarte::testing::SshServer;
using pelicarte::testing::threadCount;
using pelicarte::testing::waitUntil;

namespace {

// Logs in to the sshd in process, at the given port, as the key user.
class InProcessOpener : public SSHConnectionFactoryProviding {
public:
    // Keeps a reference to the server, which must outlive the opener. The port is passed
    // separately so that a relay can stand between the login and sshd.
    InProcessOpener(const SshServer& server, int port, InProcessSSHConnection::Options options = {})
        : m_server(server), m_port(port), m_options(std::move(options)) {}
    QCoro::Task<std::shared_ptr<SSHConnection>> connect(Server) override {
        // open() yields the derived pointer, and the co_return turns it into the base pointer of
        // the interface. The Server argument is ignored: the address comes from m_server and
        // m_port.
        auto opening = open();
        co_return co_await std::move(opening);
    }
    QCoro::Task<std::shared_ptr<InProcessSSHConnection>> open() {
        // A local of the coroutine, so it lives in the frame until the awaited login has finished.
        const SSHConnectionParameters login{
            m_server.host(), m_port, m_server.keyUser(),
            SSHConnectionParameters::PrivateKeyBytes{m_server.clientPrivateKey(), std::nullopt},
            std::nullopt};
        co_return co_await InProcessSSHConnection::open(login, m_knownHosts, m_options);
    }

private:
    const SshServer& m_server;
    const int m_port;
    const InProcessSSHConnection::Options m_options;
    // Shared by all logins of this opener, so a second login finds the store as the first one left
    // it.
    const std::shared_ptr<InMemoryKnownHostsStore> m_knownHosts =
        std::make_shared<InMemoryKnownHostsStore>();
};

// The same system-ssh connection for every need, as one alias's connections are.
class SystemOpener : public SSHConnectionFactoryProviding {
public:
    // The connection object is made here, once, before the pool asks for it.
    explicit SystemOpener(const SshServer& server)
        : m_connection(pelicarte::testing::systemSshConnection(server)) {}
    // A pool that asks for a further connection gets the same object again, so new logins show in
    // sshd's log and not as new objects.
    QCoro::Task<std::shared_ptr<SSHConnection>> connect(Server) override { co_return m_connection; }

private:
    const std::shared_ptr<SSHConnection> m_connection;
};

// Whether the stream ends, with or without an error, before the reading's guard ends it.
bool endsSoon(const std::shared_ptr<SSHTerminalChannel>& terminal) {
    try {
        return runTask(readTerminalUntil(terminal->receive(), QByteArray(), 30000)).ended;
    } catch (const std::runtime_error& error) {
        // Only the message tells the reading's own timeout from an error of the stream, so this
        // text must match the one the reading throws. Were it to differ, a stream that never ends
        // would count as ended.
        return std::string_view(error.what()) != "timed out reading";
    } catch (...) {
        // Errors of other types, not derived from std::runtime_error, count as the stream's end as
        // well.
        return true;
    }
}

// GoogleTest builds the fixture anew for each test, so the server and its log are the test's own.
// A test that needs other sshd settings adds them after SetUp and restarts the server.
class SharedConnectionsOverSshd : public ::testing::Test {
protected:
    void SetUp() override { server.start(); }

    // The opener of each transport.
    std::shared_ptr<SSHConnectionFactoryProviding> opener(bool inProcess) {
        if (inProcess)
            return std::make_shared<InProcessOpener>(server, server.port());
        return std::make_shared<SystemOpener>(server);
    }

    // A pane: a lease and a terminal that answers.
    struct Pane {
        // Kept beside the terminal because the pane's own commands run through it, and closePanes
        // gives it back after the terminal.
        std::shared_ptr<SSHConnection> lease;
        std::shared_ptr<SSHTerminalChannel> terminal;
    };
    static Pane openPane(SharedSSHConnections& connections, int index) {
        Pane pane{runTask(connections.connect(box)), nullptr};
        pane.terminal = runTask(pane.lease->openTerminal(80, 24));
        const QByteArray mark = "pane-" + QByteArray::number(index) + "-ready";
        // The two quotes split the word in the typed line. The terminal's echo of pane 3's input
        // reads pane-3-''ready, so the mark pane-3-ready can come only from the shell that ran the
        // command.
        runTask(pane.terminal->send("echo pane-" + QByteArray::number(index) + "-''ready\n"));
        // A non-fatal check, because GoogleTest's fatal ones need a function returning void. A
        // pane without its mark is still handed back, so closePanes can close it.
        EXPECT_TRUE(
            runTask(readTerminalUntil(pane.terminal->receive(), mark, 30000)).text.contains(mark))
            << "pane " << index;
        return pane;
    }
    // Opens panes numbered from first to before end.
    static void openPanes(SharedSSHConnections& connections, std::vector<Pane>& panes, int first,
                          int end) {
        // Each pane has been read to its mark before the next one opens, so the openings do not
        // overlap.
        for (int index = first; index < end; ++index)
            panes.push_back(openPane(connections, index));
    }
    static void closePanes(std::vector<Pane>& panes) {
        for (Pane& pane : panes) {
            // The terminal goes before the lease it was opened through. Some tests call this with
            // terminals that have already ended, so both closes have to complete on a dead
            // connection too, or runTask would pass their error on.
            runTask(pane.terminal->close());
            runTask(pane.lease->close());
        }
        // Leaves the vector ready for a new set, so that front() and the indexes mean the new
        // panes.
        panes.clear();
    }

    // sshd writes this phrase for a login with a key, while channels opened later on the same
    // connection add none.
    int logins() const { return int(server.log().count(QStringLiteral("Accepted publickey"))); }
    static std::shared_ptr<SharedSSHConnections>
    pool(std::shared_ptr<SSHConnectionFactoryProviding> opener) {
        // The pool's callback owns a share of the opener and returns the same one at each call, so
        // the opener lives as long as the pool needs it.
        return std::make_shared<SharedSSHConnections>([opener] { return opener; });
    }

    // What a sweep, a refresh or a probe does: a lease, a command, the close.
    static void runOperation(SharedSSHConnections& connections, const QString& command) {
        const auto leased = runTask(connections.connect(box));
        // The command must print done and nothing else; trimmed() drops the newline echo adds.
        EXPECT_EQ(runTask(leased->runCommand(command)).trimmed(), QStringLiteral("done"));
        runTask(leased->close());
    }

    // Several operations, an upload and a pane's terminal with its own commands.
    void exerciseServer(SharedSSHConnections& connections) {
        // Each operation gives its lease back before the next begins. A connection that closed
        // with its lease would show up as extra logins in the callers' count.
        for (int operation = 0; operation < 4; ++operation)
            runOperation(connections, QStringLiteral("echo done"));
        // This lease and its terminal stay open through the upload below, so channels of different
        // kinds are open at the same time.
        const auto pane = runTask(connections.connect(box));
        const auto terminal = runTask(pane->openTerminal(80, 24));
        runTask(terminal->send("echo pane-''ready\n"));
        EXPECT_TRUE(runTask(readTerminalUntil(terminal->receive(), "pane-ready", 30000))
                        .text.contains("pane-ready"));
        EXPECT_EQ(runTask(pane->runCommand(QStringLiteral("echo done"))).trimmed(),
                  QStringLiteral("done"));
        // Removes the directory when the function ends, so it has to outlive the awaited upload
        // that reads from it.
        QTemporaryDir local;
        QFile file(local.filePath(QStringLiteral("note")));
        // On failure this leaves only the helper; the calling test still goes on to its login
        // count.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("uploaded");
        // QFile buffers its writes, so the file is closed before the upload reads it from disk.
        file.close();
        const QString remote = server.keyUserHome() + QStringLiteral("/note");
        const auto uploading = runTask(connections.connect(box));
        runTask(uploading->uploadFile(file.fileName(), remote));
        runTask(uploading->close());
        // grep -q prints nothing, and done follows only if the text was found, so an upload that
        // is missing or has other content fails the operation.
        runOperation(connections, QStringLiteral("grep -q uploaded ") + remote +
                                      QStringLiteral(" && echo done"));
        runTask(terminal->close());
        runTask(pane->close());
    }

    SshServer server;
    // One id for the whole run, made once, so each lease in these tests asks the pool for the same
    // server. It is static because the static pane helpers use it.
    static inline const Server box = [] {
        Server server;
        server.id = QUuid::createUuid();
        server.hostname = QStringLiteral("127.0.0.1");
        return server;
    }();
};

} // namespace

TEST_F(SharedConnectionsOverSshd, InProcessOperationsTerminalAndUploadMakeOneLogin) {
    const auto connections = pool(std::make_shared<InProcessOpener>(server, server.port()));
    exerciseServer(*connections);
    // Seven leases were taken, by four operations, the pane, the upload and its check, against one
    // login.
    EXPECT_EQ(logins(), 1) << server.log().toStdString();
}

TEST_F(SharedConnectionsOverSshd, SystemSshOperationsTerminalAndUploadMakeOneLogin) {
    const auto connections = pool(std::make_shared<SystemOpener>(server));
    exerciseServer(*connections);
    // SystemOpener hands out one object in any case, so only sshd's log can show whether ssh
    // logged in once.
    EXPECT_EQ(logins(), 1) << server.log().toStdString();
}

TEST_F(SharedConnectionsOverSshd, AConnectionTheServerSideClosedIsReplacedAtTheNextNeed) {
    // The link can be cut here while sshd itself keeps running, ready for the next login through
    // the same relay port.
    FreezableTcpRelay relay(server.host(), server.port());
    const auto connections = pool(std::make_shared<InProcessOpener>(server, relay.port()));
    runOperation(*connections, QStringLiteral("echo done"));
    // Keeps a lease on the connection about to die, so that the test can watch it notice the
    // hang-up.
    const auto held = runTask(connections->connect(box));
    relay.cut();
    // The hang-up is noticed while events run, not at the cut. Without this wait the next
    // operation could still be given the dead connection.
    ASSERT_TRUE(waitUntil([&] { return !held->canCarryWork(); }))
        << "the lease shows the connection's hang-up";
    runOperation(*connections, QStringLiteral("echo done"));
    runOperation(*connections, QStringLiteral("echo done"));
    // One login before the cut and one after it: the second of the two operations shares the
    // replacement.
    EXPECT_EQ(logins(), 2) << server.log().toStdString();
    runTask(held->close());
}

TEST_F(SharedConnectionsOverSshd, PanesAndTheSweepShareOneLoginUntilTheChannelsOverflowIt) {
    for (const bool inProcess : {true, false}) {
        SCOPED_TRACE(inProcess ? "in process" : "system ssh");
        const int before = logins();
        // A new pool for each transport, so no connection of the first round can serve the second.
        const auto connections = pool(opener(inProcess));
        std::vector<Pane> panes;
        openPanes(*connections, panes, 0, 3);
        for (int round = 0; round < 3; ++round)
            runOperation(*connections, QStringLiteral("echo done"));
        EXPECT_EQ(runTask(panes.front().lease->runCommand(QStringLiteral("echo done"))).trimmed(),
                  QStringLiteral("done"));
        EXPECT_EQ(logins() - before, 1) << server.log().toStdString();

        // Nine terminals and the sweep's commands: past one connection's channels.
        openPanes(*connections, panes, 3, 9);
        for (int round = 0; round < 3; ++round)
            runOperation(*connections, QStringLiteral("echo done"));
        // One login more than before, not one for each new pane or sweep.
        EXPECT_EQ(logins() - before, 2) << server.log().toStdString();
        closePanes(panes);
    }
}

TEST_F(SharedConnectionsOverSshd, AKilledConnectionEndsEveryPanesTerminalAndTheNextNeedLogsIn) {
    for (const bool inProcess : {true, false}) {
        SCOPED_TRACE(inProcess ? "in process" : "system ssh");
        const int before = logins();
        const auto connections = pool(opener(inProcess));
        std::vector<Pane> panes;
        openPanes(*connections, panes, 0, 3);
        // Ends the sessions but not the server, which takes the reconnects below without a
        // restart.
        server.endSessions();
        for (const Pane& pane : panes)
            EXPECT_TRUE(endsSoon(pane.terminal)) << "each pane goes to its reconnect";
        closePanes(panes);
        // The panes' reconnects.
        openPanes(*connections, panes, 0, 3);
        runOperation(*connections, QStringLiteral("echo done"));
        // The first login and one more that the three reconnects and the operation share. A login
        // for each pane would give 1 + 3 = 4.
        EXPECT_EQ(logins() - before, 2) << server.log().toStdString();
        closePanes(panes);
    }
}

namespace {

// A server that stops answering while its links stay open, longer than a command waits for its
// channel to start, and then goes on: a path that stops forwarding, or the server's processes
// stopped.
struct Stall {
    const char* name;
    // Both functions take the server and the relay, though each kind of stall uses one of them, so
    // that the tests can run through the kinds alike.
    std::function<void(SshServer&, FreezableTcpRelay&)> begin;
    // Has to undo begin before the round goes on, since the same server also serves the next kind.
    std::function<void(SshServer&, FreezableTcpRelay&)> end;
};

const std::vector<Stall>& stalls() {
    // Built at the first call and then shared. The functions capture nothing and act on the server
    // and relay of the current round.
    static const std::vector<Stall> kinds{
        {"a relay that stops forwarding",
         [](SshServer&, FreezableTcpRelay& relay) { relay.freeze(); },
         [](SshServer&, FreezableTcpRelay& relay) { relay.thaw(); }},
        {"the server's processes stopped",
         [](SshServer& server, FreezableTcpRelay&) { server.pauseSessions(); },
         [](SshServer& server, FreezableTcpRelay&) { server.resumeSessions(); }},
    };
    return kinds;
}

// Commands and terminals give up on their channels after a second, not the standard wait.
InProcessSSHConnection::Options quickToGiveUp() {
    InProcessSSHConnection::Options options;
    // A short wait keeps the give-ups quick, and the stall still outlasts it, because the tests
    // end the stall only after the give-ups.
    options.channelStartSeconds = 1;
    options.terminalSetupSeconds = 1;
    return options;
}

// The limit for a single awaited result. It must stay well above the one-second waits of
// quickToGiveUp, or a task would be cut off before its own SSHError arrives.
constexpr int bound = 10000;

// A command, run once more a moment later should the server refuse its channel: a server counts a
// session that has just ended for a moment yet.
QCoro::Task<QString> runWithinOneRetry(std::shared_ptr<SSHConnection> connection, QString command) {
    // Both parameters are taken by value, so the coroutine's frame owns them across its
    // suspensions.
    try {
        co_return co_await connection->runCommand(command);
    } catch (const SSHError&) {
        // Asked inside the handler, where std::current_exception() still holds the error. Only a
        // refused channel earns a second try; other errors go straight to the caller.
        if (!SSHConnection::isChannelRefusal(std::current_exception()))
            throw;
    }
    // Stands after the handler because C++ does not allow co_await inside a catch block.
    co_await QCoro::sleepFor(std::chrono::milliseconds(300));
    // A second refusal reaches the caller, so there is one retry and no loop.
    co_return co_await connection->runCommand(command);
}

} // namespace

TEST_F(SharedConnectionsOverSshd, ChannelsGivenUpOnInAStallAreClosedOnceTheServerAnswers) {
    server.setExtraConfig(QStringLiteral("MaxSessions 2"));
    // sshd reads its configuration when it starts, so the cap holds only from this restart on.
    server.restart(false);
    for (const Stall& stall : stalls()) {
        SCOPED_TRACE(stall.name);
        const int before = logins();
        FreezableTcpRelay relay(server.host(), server.port());
        // Used without a pool, so the test can reach the connection's worker, and nothing replaces
        // the connection or repeats a command behind its back.
        InProcessOpener opener(server, relay.port(), quickToGiveUp());
        const auto connection = runTask(opener.open());
        stall.begin(server, relay);
        // QCoro tasks start running when called, so the three commands and the terminal are under
        // way together before the first is awaited.
        std::vector<QCoro::Task<QString>> givenUp;
        for (int command = 0; command < 3; ++command)
            givenUp.push_back(connection->runCommand(QStringLiteral("echo done")));
        auto terminal = connection->openTerminal(80, 24);
        for (auto& command : givenUp)
            EXPECT_THROW(runTaskWithin(std::move(command), bound, "a command's give-up"), SSHError);
        EXPECT_THROW(runTaskWithin(std::move(terminal), bound, "a terminal's give-up"), SSHError);
        stall.end(server, relay);
        // Comes before the new commands: a channel that the server still opens late would hold one
        // of its two sessions until it is closed, and the pairs below need both.
        EXPECT_TRUE(waitUntil([&] { return connection->worker()->unansweredChannels() == 0; }))
            << "the server's answers to the channels given up on";
        // Both of the server's sessions are free again on the same connection.
        for (int round = 0; round < 2; ++round) {
            // Both commands start before either is awaited, so they ask for their sessions at the
            // same time.
            auto first = runWithinOneRetry(connection, QStringLiteral("echo done"));
            auto second = runWithinOneRetry(connection, QStringLiteral("echo done"));
            EXPECT_EQ(runTaskWithin(std::move(first), bound, "a command after the stall"),
                      QStringLiteral("done\n"));
            EXPECT_EQ(runTaskWithin(std::move(second), bound, "a command after the stall"),
                      QStringLiteral("done\n"));
        }
        EXPECT_EQ(logins() - before, 1) << server.log().toStdString();
        runTask(connection->close());
    }
}

TEST_F(SharedConnectionsOverSshd, AfterAStallPanesRefreshesAndNewPanesGoOnWithinOneRetry) {
    for (const Stall& stall : stalls()) {
        SCOPED_TRACE(stall.name);
        const int before = logins();
        FreezableTcpRelay relay(server.host(), server.port());
        const auto connections =
            pool(std::make_shared<InProcessOpener>(server, relay.port(), quickToGiveUp()));
        std::vector<Pane> panes;
        openPanes(*connections, panes, 0, 1);
        stall.begin(server, relay);
        std::vector<QCoro::Task<QString>> refreshes;
        // The pool already has the pane's connection for this server, so the lease needs no answer
        // from the stalled server.
        const auto leased = runTask(connections->connect(box));
        // Twelve commands at once are more than one connection's channels, so those that cannot
        // start at once have to give up in time as well.
        for (int refresh = 0; refresh < 12; ++refresh)
            refreshes.push_back(leased->runCommand(QStringLiteral("echo done")));
        for (auto& refresh : refreshes)
            EXPECT_THROW(runTaskWithin(std::move(refresh), bound, "a refresh's give-up"), SSHError);
        stall.end(server, relay);
        // The pane opened before the stall must still work through its old terminal. The new word
        // keeps earlier output from passing for the answer.
        runTask(panes.front().terminal->send("echo pane-0-''again\n"));
        EXPECT_TRUE(
            runTask(readTerminalUntil(panes.front().terminal->receive(), "pane-0-again", bound))
                .text.contains("pane-0-again"));
        for (int round = 0; round < 3; ++round)
            runOperation(*connections, QStringLiteral("echo done"));
        openPanes(*connections, panes, 1, 3);
        // The pane's own login and at most one more: the pool may replace the connection once, but
        // not once for each refresh that gave up.
        EXPECT_LE(logins() - before, 2) << server.log().toStdString();
        runTask(leased->close());
        closePanes(panes);
    }
}

TEST_F(SharedConnectionsOverSshd, AServerCappedAtTwoSessionsCarriesThreePanesAndTheSweep) {
    server.setExtraConfig(QStringLiteral("MaxSessions 2"));
    server.restart(false);
    for (const bool inProcess : {true, false}) {
        SCOPED_TRACE(inProcess ? "in process" : "system ssh");
        const int before = logins();
        const auto connections = pool(opener(inProcess));
        std::vector<Pane> panes;
        openPanes(*connections, panes, 0, 3);
        for (int round = 0; round < 2; ++round)
            runOperation(*connections, QStringLiteral("echo done"));
        // Three panes and two operations have by now met the cap of two, so later logins would be
        // due to the refreshes alone.
        const int settled = logins();
        for (int round = 0; round < 8; ++round)
            runOperation(*connections, QStringLiteral("echo done"));
        EXPECT_EQ(logins(), settled) << "refreshes past the cap make no login of their own";
        for (std::size_t index = 0; index < panes.size(); ++index) {
            const QByteArray mark = "pane-" + QByteArray::number(int(index)) + "-still";
            // Shows that the refreshes past the cap took no session away from an open pane.
            runTask(panes[index].terminal->send("echo pane-" + QByteArray::number(int(index)) +
                                                "-''still\n"));
            EXPECT_TRUE(runTask(readTerminalUntil(panes[index].terminal->receive(), mark, bound))
                            .text.contains(mark))
                << "pane " << index;
        }
        // Over system ssh a pane past the cap logs in on its own, as ssh falls back to.
        EXPECT_LE(settled - before, inProcess ? 2 : 3) << server.log().toStdString();
        closePanes(panes);
    }
}

// The idle commands' shell holds one of the server's sessions: a terminal the cap refuses gets
// that session on the same connection, and the next command a clear refusal while the cap still
// holds, then a fresh shell.
TEST_F(SharedConnectionsOverSshd, ATerminalAtTheCapTakesTheIdleShellsSession) {
    server.setExtraConfig(QStringLiteral("MaxSessions 2"));
    server.restart(false);
    const int before = logins();
    InProcessOpener opener(server, server.port());
    const auto connection = runTask(opener.open());
    EXPECT_EQ(runTask(connection->runCommand(QStringLiteral("echo done"))), "done\n");
    const auto first = runTask(connection->openTerminal(80, 24));
    // The idle shell holds one session and the first terminal the other, so this terminal can open
    // only with the shell's session. After it, terminals hold both.
    const auto second = runTask(connection->openTerminal(80, 24));
    runTask(second->send("echo second-''pane\n"));
    EXPECT_TRUE(runTask(readTerminalUntil(second->receive(), "second-pane", bound))
                    .text.contains("second-pane"));
    // Written out instead of EXPECT_THROW because the kind of the error is checked too, while it
    // is being handled.
    try {
        runTask(connection->runCommand(QStringLiteral("echo done")));
        ADD_FAILURE() << "a command past the cap ran";
    } catch (const SSHError&) {
        EXPECT_TRUE(SSHConnection::isChannelRefusal(std::current_exception()));
    }
    runTask(first->close());
    // The server may still count the first terminal's session for a moment, which is what the
    // retry allows for.
    EXPECT_EQ(runTask(runWithinOneRetry(connection, QStringLiteral("echo done"))), "done\n");
    EXPECT_EQ(logins() - before, 1) << server.log().toStdString();
    runTask(second->close());
    runTask(connection->close());
}

TEST_F(SharedConnectionsOverSshd, TwentyServerRestartsUnderAPaneKeepNoMoreThanOne) {
    const auto connections = pool(opener(true));
    std::vector<Pane> panes;
    openPanes(*connections, panes, 0, 1);
    const auto restartUnderThePane = [&] {
        // The opener took the port once, when it was made, so the restarted server has to listen
        // on the same one.
        server.stopWithSessions();
        server.start();
        // Checked before closePanes, so that the end comes from the stopped server and not from
        // the test's own close.
        EXPECT_TRUE(endsSoon(panes.front().terminal));
        closePanes(panes);
        openPanes(*connections, panes, 0, 1);
        runOperation(*connections, QStringLiteral("echo done"));
    };
    // The first restart comes before the measuring, so whatever is set up once and then kept is
    // already in the figures.
    restartUnderThePane();
    const qsizetype descriptors = openDescriptors();
    const int threadsAfterOne = threadCount();
    // Starts at 1 because one restart is done: 1 + 19 = 20.
    for (int restart = 1; restart < 20; ++restart)
        restartUnderThePane();
    // Descriptors may be given back a little after the closes, so this waits for the count to come
    // down before the threads are compared.
    EXPECT_TRUE(waitUntil([&] { return openDescriptors() <= descriptors; }))
        << openDescriptors() << " open descriptors after 20 restarts, " << descriptors
        << " after one";
    EXPECT_LE(threadCount(), threadsAfterOne);
    closePanes(panes);
}
