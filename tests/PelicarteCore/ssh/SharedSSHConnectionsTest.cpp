/*
 * Checks the pool's sharing, closing and channel limits without a network, by counting what it
 * asks of fake connections. A test leases from a pool, runs commands or opens terminals through
 * the lease, and reads the counters through the factory's list, which keeps the fakes alive after
 * the pool has let go of them. Commands named "hold" and the factory's gate stop at a result that
 * the test delivers, which fixes the order of events. Closes that the pool makes on its own show
 * only once events have run, so the tests wait for them.
 */
#include "PelicarteCore/ssh/SharedSSHConnections.h"
#include "PelicarteCore/ssh/SSHError.h"

#include "PelicarteCore/concurrency/CrossThreadResult.h"

#include "support/RunTask.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace pelicarte;
using pelicarte::testing::runEventsFor;
using pelicarte::testing::runTask;
using pelicarte::testing::runTaskWithin;
using pelicarte::testing::waitUntil;

namespace {

// A terminal that only counts its closes.
class IdleChannel : public SSHTerminalChannel {
public:
    // The count belongs to the connection that opened the terminal, so that connection has to
    // outlive the channel.
    explicit IdleChannel(int& closes) : m_closes(closes) {}
    QCoro::Task<void> send(QByteArray) override { co_return; }
    std::shared_ptr<TerminalChunkStream> receive() override { return m_stream; }
    QCoro::Task<void> resize(int, int) override { co_return; }
    QCoro::Task<void> close() override {
        // Has no guard against a second call: a terminal closed twice would count as two sessions
        // freed in the connection's sum.
        ++m_closes;
        co_return;
    }

private:
    int& m_closes;
    // Nothing here adds a chunk or ends the stream, so the terminal stays silent and open.
    const std::shared_ptr<TerminalChunkStream> m_stream = std::make_shared<TerminalChunkStream>();
};

// A connection that answers every command with its text, fails the one named "drop" as a
// silent link does, holds each "hold" until the test lets it go, and counts its closes and
// terminals. Past its session cap, or when it refuses all, it refuses channels as a server does.
class CountedConnection : public SSHConnection, public SSHConnectionHealthReporting {
public:
    explicit CountedConnection(int cap) : sessionCap(cap) {}
    const int sessionCap;
    bool refusesAll = false;
    // A test clears this to stand for a connection that has died without a failing command.
    bool usable = true;
    int closes = 0;
    // Counts openings and never goes down. The terminals open now are terminals - terminalCloses.
    int terminals = 0;
    int terminalCloses = 0;
    // Counts the commands that got a channel, failed ones too, but not the refused ones.
    int commands = 0;
    // One entry for each "hold" in the order they started. The test delivers an entry to let its
    // command end.
    std::vector<std::shared_ptr<CrossThreadResult<void>>> held;
    // Only "hold" commands count here, as the others finish within their call and occupy no
    // session for longer.
    int running = 0;
    int mostRunning = 0;

    bool isUsable() const override { return usable; }

protected:
    void refuseAChannelPastTheCap() const {
        // Sessions in use are the held commands and the open terminals. With a cap of 2, one held
        // command, three terminals opened and two closed give 1 + 3 - 2 = 2, so the next channel
        // is refused.
        if (refusesAll || running + terminals - terminalCloses >= sessionCap)
            throw SSHConnection::channelRefused(QStringLiteral("open failed"));
    }
    QCoro::Task<QString> doRunCommand(QString command, CancellationToken) override {
        // Comes before the count, so that a refused command leaves no trace in commands.
        refuseAChannelPastTheCap();
        ++commands;
        if (command == QStringLiteral("drop"))
            throw SSHError::unreachable(QStringLiteral("box"), 22, QStringLiteral("no answer"));
        // The link worked and the command itself failed, unlike "drop". The pool has to tell the
        // two apart.
        if (command == QStringLiteral("exit 1"))
            throw SSHError::remoteCommandFailed(1, QString());
        if (command == QStringLiteral("hold")) {
            mostRunning = std::max(mostRunning, ++running);
            held.push_back(std::make_shared<CrossThreadResult<void>>());
            // A copy of its own, because tests erase entries from held and the vector may move its
            // elements while this command is suspended.
            const auto release = held.back();
            co_await release->value();
            // The session counts as free only after the test has let the command go and it has
            // resumed.
            --running;
        }
        co_return command;
    }
    QCoro::Task<std::shared_ptr<SSHTerminalChannel>> doOpenTerminal(int, int) override {
        refuseAChannelPastTheCap();
        ++terminals;
        co_return std::make_shared<IdleChannel>(terminalCloses);
    }
    QCoro::Task<void> doClose() override {
        ++closes;
        co_return;
    }
};

// Opens a new counted connection each time, or fails while failing is set; with a gate, only
// once it opens.
class CountingFactory : public SSHConnectionFactoryProviding {
public:
    // Shares ownership of each connection, so its counters can be read after the pool has closed
    // and dropped it.
    std::vector<std::shared_ptr<CountedConnection>> opened;
    // Counts the failed openings too, while opened holds only those that succeeded.
    int attempts = 0;
    bool failing = false;
    // The sessions each new connection's server takes at once, and whether it refuses all.
    int sessionCap = 1000;
    bool refusesAll = false;
    std::shared_ptr<CrossThreadResult<void>> gate;

    QCoro::Task<std::shared_ptr<SSHConnection>> connect(Server) override {
        ++attempts;
        // Takes the gate away as it starts waiting, so only this attempt is held back and a later
        // one goes straight through.
        if (gate)
            co_await std::exchange(gate, nullptr)->value();
        // Read after the gate, so the outcome is the one set at the moment the gate opens.
        if (failing)
            throw SSHError::authenticationFailed(QStringLiteral("refused"));
        opened.push_back(std::make_shared<CountedConnection>(sessionCap));
        opened.back()->refusesAll = refusesAll;
        // A copy: the task's return moves from what it is given.
        co_return std::shared_ptr<SSHConnection>(opened.back());
    }
};

Server box() {
    Server server;
    // A fixed id, so that separate calls name the same server to the pool.
    server.id = QUuid::fromString(QStringLiteral("{6F9A3C2E-1B7D-4E8A-9C0F-2D4B6E8A1C3E}"));
    server.hostname = QStringLiteral("box");
    server.port = 22;
    server.username = QStringLiteral("ada");
    return server;
}

class SharedConnections : public ::testing::Test {
protected:
    std::shared_ptr<SharedSSHConnections> makePool(std::chrono::milliseconds quietSpell) {
        // The callback reads the member when the pool calls it, so a test that replaces the
        // factory makes a new pool after it. The pool must not outlive the fixture it points to.
        return std::make_shared<SharedSSHConnections>([this] { return factory; }, quietSpell);
    }

    std::shared_ptr<SSHConnection> lease(SharedSSHConnections& connections,
                                         const Server& server = box()) {
        return runTask(connections.connect(server));
    }

    std::shared_ptr<CountingFactory> factory = std::make_shared<CountingFactory>();
};

} // namespace

TEST_F(SharedConnections, OperationsShareOneConnectionThatOutlivesTheirCloses) {
    // Far longer than the test runs, so no connection closes for being idle here.
    const auto pool = makePool(std::chrono::minutes(1));
    for (int operation = 0; operation < 5; ++operation) {
        const auto leased = lease(*pool);
        EXPECT_EQ(runTask(leased->runCommand(QStringLiteral("echo"))), QStringLiteral("echo"));
        // The failure is repeated in each round, and the next lease must still get the same
        // connection.
        EXPECT_THROW(runTask(leased->runCommand(QStringLiteral("exit 1"))), SSHError);
        runTask(leased->close());
    }
    // Operations at the same time, and one lease released without its close.
    const auto first = lease(*pool);
    // The lease is destroyed without a close, which must give it back without harming the shared
    // connection.
    lease(*pool).reset();
    // With the five operations, the lease still held and the one just dropped, this makes eight
    // leases on one connection.
    const auto second = lease(*pool);
    ASSERT_EQ(factory->opened.size(), 1u) << "a failed command is not a failed connection";
    EXPECT_EQ(factory->opened.front()->closes, 0);
}

TEST_F(SharedConnections, TheConnectionClosesAfterAQuietSpellThatNoNewLeaseBroke) {
    const auto pool = makePool(std::chrono::milliseconds(300));
    runTask(lease(*pool)->close());
    // In milliseconds: released at 0 and leased again at 150, then 400 more bring the time to 550,
    // past the 300 at which the first spell would have ended.
    runEventsFor(150);
    const auto held = lease(*pool);
    runEventsFor(400);
    // A second lease ends while held is still out. Its close must not start a spell that would
    // shut the connection under held.
    runTask(lease(*pool)->close());
    ASSERT_EQ(factory->opened.size(), 1u) << "a lease within the spell keeps it";
    EXPECT_EQ(factory->opened.front()->closes, 0);
    // The last lease goes here, so the spell counts from this close.
    runTask(held->close());
    EXPECT_TRUE(waitUntil([&] { return factory->opened.front()->closes == 1; }));
    // The returned lease is dropped at once; only the opening it causes matters.
    lease(*pool);
    EXPECT_EQ(factory->opened.size(), 2u) << "the next need after the spell opens anew";
}

TEST_F(SharedConnections, AFailedConnectionIsNeverHandedOutAgain) {
    struct Case {
        const char* name;
        // Gets the lease, to fail through the pool, and the fake behind it, to fail without the
        // pool being told.
        std::function<void(SSHConnection&, CountedConnection&)> fail;
    };
    const std::vector<Case> cases{
        {"a command found the link gone",
         [](SSHConnection& leased, CountedConnection&) {
             EXPECT_THROW(runTask(leased.runCommand(QStringLiteral("drop"))), SSHError);
         }},
        {"the connection reports it can no longer work",
         [](SSHConnection&, CountedConnection& connection) { connection.usable = false; }},
    };
    for (const Case& failure : cases) {
        SCOPED_TRACE(failure.name);
        factory = std::make_shared<CountingFactory>();
        const auto pool = makePool(std::chrono::minutes(1));
        // Held across the failure, so the failed connection cannot close before the test has
        // looked at it.
        const auto held = lease(*pool);
        failure.fail(*held, *factory->opened.front());
        const auto next = lease(*pool);
        ASSERT_EQ(factory->opened.size(), 2u);
        EXPECT_EQ(factory->opened.front()->closes, 0) << "a lease still holds the failed one";
        runTask(held->close());
        EXPECT_TRUE(waitUntil([&] { return factory->opened.front()->closes == 1; }))
            << "the failed one closes with its last lease";
        runTask(next->close());
        // The healthy connection has lost its last lease too, but it first waits out its quiet
        // spell of a minute.
        EXPECT_EQ(factory->opened.back()->closes, 0);
    }
}

TEST_F(SharedConnections, NeedsDuringAnOpeningWaitForItAndShareItsOutcome) {
    for (const bool failing : {true, false}) {
        SCOPED_TRACE(failing ? "failing" : "opening");
        factory = std::make_shared<CountingFactory>();
        factory->failing = failing;
        const auto gate = std::make_shared<CrossThreadResult<void>>();
        factory->gate = gate;
        const auto pool = makePool(std::chrono::minutes(1));
        // Both needs start while the gate is shut, so the second one meets an opening that is
        // still under way.
        auto first = pool->connect(box());
        auto second = pool->connect(box());
        gate->deliverValue();
        if (failing) {
            EXPECT_THROW(runTask(std::move(first)), SSHError);
            EXPECT_THROW(runTask(std::move(second)), SSHError);
        } else {
            runTask(std::move(first));
            runTask(std::move(second));
        }
        EXPECT_EQ(factory->attempts, 1);
        // After a failure the next lease tries again, 1 + 1 = 2 attempts. After a success it gets
        // the connection already open and the count stays at 1.
        factory->failing = false;
        lease(*pool);
        EXPECT_EQ(factory->attempts, failing ? 2 : 1) << "a failed opening is not kept";
    }
}

TEST_F(SharedConnections, AnotherLoginOrAForgottenServerGetsANewConnection) {
    const auto pool = makePool(std::chrono::minutes(1));
    runTask(lease(*pool)->close());
    // The id is the same and only the user differs, so the pool has to compare the login and not
    // just the id.
    Server renamed = box();
    renamed.username = QStringLiteral("grace");
    runTask(lease(*pool, renamed)->close());
    ASSERT_EQ(factory->opened.size(), 2u);
    EXPECT_TRUE(waitUntil([&] { return factory->opened.front()->closes == 1; }))
        << "the old login's idle connection closes at once";
    // Forgetting goes by id. The idle connection closes without waiting for its minute, and the
    // same login afterwards needs a third opening.
    pool->forget(renamed.id);
    EXPECT_TRUE(waitUntil([&] { return factory->opened.back()->closes == 1; }));
    lease(*pool, renamed);
    EXPECT_EQ(factory->opened.size(), 3u);
}

TEST_F(SharedConnections, CommandsPastTheChannelCapWaitForAChannelToEnd) {
    const auto pool = makePool(std::chrono::minutes(1));
    const auto leased = lease(*pool);
    // The reference stays valid when the list grows, because the list holds shared pointers and
    // not the connections themselves.
    CountedConnection& connection = *factory->opened.front();
    constexpr int commands = SharedSSHConnections::maxChannels + 3;
    std::vector<QCoro::Task<QString>> running;
    for (int index = 0; index < commands; ++index)
        running.push_back(leased->runCommand(QStringLiteral("hold")));
    // Tasks run as soon as they are called, so those within the cap have reached their hold by now
    // and the last three are waiting in the pool.
    EXPECT_EQ(connection.held.size(), std::size_t(SharedSSHConnections::maxChannels));
    while (!connection.held.empty()) {
        // Copied out before the erase, which would otherwise take away the list's pointer before
        // the delivery.
        const auto next = connection.held.front();
        connection.held.erase(connection.held.begin());
        next->deliverValue();
        // Lets the ended command free its channel and a waiting one take it and join held, so the
        // loop goes on until none is left.
        QCoreApplication::processEvents();
    }
    for (std::size_t index = 0; index < running.size(); ++index)
        EXPECT_EQ(runTaskWithin(std::move(running[index]), 5000,
                                "the output of command " + std::to_string(index)),
                  QStringLiteral("hold"));
    // Equality shows two things: the cap was never passed, and it was fully used.
    EXPECT_EQ(connection.mostRunning, SharedSSHConnections::maxChannels);
}

TEST_F(SharedConnections, TerminalsKeepAChannelAndPastTheCapOpenTheServersNextConnection) {
    const auto pool = makePool(std::chrono::milliseconds(200));
    constexpr int cap = SharedSSHConnections::maxChannels;
    std::vector<std::shared_ptr<SSHConnection>> panes;
    std::vector<std::shared_ptr<SSHTerminalChannel>> terminals;
    // One terminal more than a connection carries, each with its own lease, so the last must go
    // elsewhere.
    for (int pane = 0; pane < cap + 1; ++pane) {
        panes.push_back(lease(*pool));
        terminals.push_back(runTask(panes.back()->openTerminal(80, 24)));
    }
    ASSERT_EQ(factory->opened.size(), 2u) << "one connection carries at most the cap";
    CountedConnection& first = *factory->opened.front();
    CountedConnection& second = *factory->opened.back();
    EXPECT_EQ(first.terminals, cap);
    EXPECT_EQ(second.terminals, 1);

    // A command of a pane on the full connection runs on the other one instead of waiting on
    // terminals that never end.
    EXPECT_EQ(runTask(panes.front()->runCommand(QStringLiteral("echo"))), QStringLiteral("echo"));
    // The last terminal's connection took the command; the full one has run none so far.
    EXPECT_EQ(second.commands, 1);

    // A closed terminal gives its channel back, a dropped one too.
    runTask(terminals.front()->close());
    EXPECT_EQ(first.terminalCloses, 1);
    // With the close above, two channels are free again on the first connection, and the two
    // commands below run there.
    terminals[1].reset();
    runTask(panes.back()->runCommand(QStringLiteral("echo")));
    runTask(panes.back()->runCommand(QStringLiteral("echo")));
    EXPECT_EQ(first.commands, 2) << "the pane's own connection has room again";

    // The second connection closes after its quiet spell once its terminal and lease have gone.
    terminals.back().reset();
    // The other panes still hold leases and terminals on the first connection, so only the second
    // may close.
    panes.back().reset();
    EXPECT_TRUE(waitUntil([&] { return second.closes == 1; }));
    EXPECT_EQ(first.closes, 0);
    EXPECT_EQ(factory->opened.size(), 2u);
}

TEST_F(SharedConnections, ACommandWaitsOnRunningCommandsButNotOnTerminals) {
    const auto pool = makePool(std::chrono::minutes(1));
    constexpr int cap = SharedSSHConnections::maxChannels;
    const auto leased = lease(*pool);
    std::vector<std::shared_ptr<SSHTerminalChannel>> terminals;
    for (int pane = 0; pane < cap - 1; ++pane)
        terminals.push_back(runTask(leased->openTerminal(80, 24)));
    CountedConnection& connection = *factory->opened.front();
    // The cap - 1 terminals and this command fill the connection, so the next command has to wait.
    auto holding = leased->runCommand(QStringLiteral("hold"));
    auto waiting = leased->runCommand(QStringLiteral("echo"));
    EXPECT_EQ(factory->opened.size(), 1u) << "a command that ends soon frees a channel";
    // Only the held command has reached the connection; the other waits in the pool.
    EXPECT_EQ(connection.commands, 1);
    connection.held.front()->deliverValue();
    EXPECT_EQ(runTaskWithin(std::move(waiting), 5000, "the waiting command's output"),
              QStringLiteral("echo"));
    EXPECT_EQ(runTaskWithin(std::move(holding), 5000, "the held command's output"),
              QStringLiteral("hold"));
    EXPECT_EQ(factory->opened.size(), 1u);
}

TEST_F(SharedConnections, AServersSessionCapIsLearnedAndTerminalsPastItTakeAFewMoreConnections) {
    factory->sessionCap = 2;
    const auto pool = makePool(std::chrono::minutes(1));
    const auto leased = lease(*pool);
    constexpr int connections = SharedSSHConnections::maxConnectionsPerServer;
    std::vector<std::shared_ptr<SSHTerminalChannel>> terminals;
    // Each server connection takes two sessions, so 2 * connections terminals fill the permitted
    // number of connections exactly.
    for (int pane = 0; pane < 2 * connections; ++pane)
        terminals.push_back(runTaskWithin(leased->openTerminal(80, 24), 5000,
                                          "pane " + std::to_string(pane) + "'s terminal"));
    ASSERT_EQ(factory->opened.size(), std::size_t(connections));
    for (const auto& connection : factory->opened)
        EXPECT_EQ(connection->terminals, 2) << "each connection carries what its server takes";

    // Past a few connections a terminal waits for a channel of the server to end.
    auto waiting = leased->openTerminal(80, 24);
    // Gives the pool time to open one connection too many, if it were going to.
    runEventsFor(200);
    EXPECT_EQ(factory->opened.size(), std::size_t(connections));
    // Frees one session on the last connection, and the waiting terminal takes it without another
    // login.
    runTask(terminals.back()->close());
    terminals.push_back(runTaskWithin(std::move(waiting), 5000, "the waiting pane's terminal"));
    EXPECT_EQ(factory->opened.size(), std::size_t(connections));
}

TEST_F(SharedConnections, ACommandPastALearnedCapWaitsForACommandToEnd) {
    factory->sessionCap = 2;
    const auto pool = makePool(std::chrono::minutes(1));
    const auto leased = lease(*pool);
    CountedConnection& connection = *factory->opened.front();
    auto first = leased->runCommand(QStringLiteral("hold"));
    auto second = leased->runCommand(QStringLiteral("hold"));
    // Two holds fill the server's cap of 2, so this command is turned away before the fake counts
    // it, and the pool has to keep it and try again.
    auto third = leased->runCommand(QStringLiteral("echo"));
    runEventsFor(200);
    EXPECT_EQ(connection.commands, 2) << "the refused one waits";
    connection.held.front()->deliverValue();
    EXPECT_EQ(runTaskWithin(std::move(third), 5000, "the waiting command's output"),
              QStringLiteral("echo"));
    // The "echo" adds no entry and nothing was erased, so back() is still the second hold.
    connection.held.back()->deliverValue();
    runTaskWithin(std::move(first), 5000, "the first command's output");
    runTaskWithin(std::move(second), 5000, "the second command's output");
    EXPECT_EQ(factory->opened.size(), 1u) << "commands that end soon need no other login";
}

TEST_F(SharedConnections, AConnectionRefusingEveryChannelIsReplacedWithOneLoginAtMost) {
    for (const bool nextRefusesToo : {false, true}) {
        SCOPED_TRACE(nextRefusesToo ? "the next one refuses too" : "the next one works");
        factory = std::make_shared<CountingFactory>();
        const auto pool = makePool(std::chrono::minutes(1));
        const auto pane = lease(*pool);
        // A command succeeds first, so the refusals that follow come from a connection that had
        // worked.
        EXPECT_EQ(runTask(pane->runCommand(QStringLiteral("echo"))), QStringLiteral("echo"));
        factory->opened.front()->refusesAll = true;
        // Affects only connections opened from now on; the one in use was switched in the line
        // before.
        factory->refusesAll = nextRefusesToo;
        auto refresh = pane->runCommand(QStringLiteral("echo"));
        if (nextRefusesToo)
            EXPECT_THROW(runTaskWithin(std::move(refresh), 5000, "the refresh's failure"),
                         SSHError);
        else
            EXPECT_EQ(runTaskWithin(std::move(refresh), 5000, "the refresh's output"),
                      QStringLiteral("echo"));
        // Two in both cases: when the replacement refuses as well, the command fails instead of
        // causing a third login.
        EXPECT_EQ(factory->opened.size(), 2u);
        runTask(pane->close());
        EXPECT_TRUE(waitUntil([&] { return factory->opened.front()->closes == 1; }, 5000))
            << "the refusing one is retired and closes with its last lease";
    }
}
