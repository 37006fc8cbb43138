#pragma once

// Shared by the benchmarks that time TmuxService operations on the loopback sshd fixture.
#include "PelicarteCore/persistence/InMemoryKnownHostsStore.h"
#include "PelicarteCore/ssh/InProcessSSHConnection.h"
#include "PelicarteCore/ssh/SSHConnectionFactory.h"
#include "PelicarteCore/tmux/TmuxService.h"
#include "support/RunTask.h"
#include "support/SshServer.h"
#include "support/SystemSshTestConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <map>
#include <memory>

#include <benchmark/benchmark.h>

namespace pelicarte::bench {

// An in-process connection to the fixture, signed in with its key, as the application makes one.
inline std::shared_ptr<InProcessSSHConnection> inProcessConnection(testing::SshServer& server) {
    const SSHConnectionParameters login{
        server.host(), server.port(), server.keyUser(),
        SSHConnectionParameters::PrivateKeyBytes{server.clientPrivateKey(), std::nullopt},
        std::nullopt};
    return testing::runTask(
        InProcessSSHConnection::open(login, std::make_shared<InMemoryKnownHostsStore>()));
}

// Times operation(service) once per iteration over one in-process connection; returns the size
// of the last result.
template <typename Operation>
qsizetype timeOnService(benchmark::State& state, testing::SshServer& server, Operation operation) {
    const auto connection = inProcessConnection(server);
    const TmuxService service(connection);
    qsizetype size = 0;
    for (auto _ : state) {
        size = testing::runTask(operation(service)).size();
    }
    testing::runTask(connection->close());
    return size;
}

// Runs sessionCount times, in batches that keep each set-up command short on a busy machine, the
// shell command startOne with $i as the session's number (1 up to sessionCount).
inline void startSessions(const testing::SshServer& server, int sessionCount,
                          const QString& startOne) {
    constexpr int batch = 10;
    for (int first = 1; first <= sessionCount; first += batch)
        server.runAsKeyUser(QStringLiteral("for i in $(seq %1 %2); do %3; done")
                                .arg(first)
                                .arg(std::min(first + batch - 1, sessionCount))
                                .arg(startOne));
}

// A fixture started once per process and key; set-up prepares it the first time.
template <typename SetUp> testing::SshServer& sharedServer(const QString& key, SetUp setUp) {
    static std::map<QString, std::unique_ptr<testing::SshServer>> servers;
    std::unique_ptr<testing::SshServer>& slot = servers[key];
    if (!slot) {
        slot = std::make_unique<testing::SshServer>();
        slot->start();
        setUp(*slot);
    }
    return *slot;
}

// The fixture with 100 tmux sessions (on two sockets, a fifth of them running a stand-in agent),
// started once per process.
inline testing::SshServer& serverWithOneHundredSessions() {
    return sharedServer(QStringLiteral("sessions"), [](testing::SshServer& server) {
        const QString bin = server.directory() + "/bin";
        server.runAsKeyUser(QStringLiteral("mkdir -p %1 && cp /bin/sleep %1/claude").arg(bin));
        startSessions(server, 100,
                      QStringLiteral("s=''; [ $((i % 2)) = 0 ] && s='-L work'; "
                                     "a=''; [ $((i % 5)) = 0 ] && a='; %1/claude 1000'; "
                                     "tmux $s new-session -d -x 120 -y 40 -s bench-$i && "
                                     "tmux $s send-keys -t \"=bench-$i:\" \"seq 1 400$a\" Enter")
                          .arg(bin));
    });
}

// Puts into the account a stand-in agent that prints 400 lines of 100 columns, then redraws a
// working line every 2-6 s: ~/agent.sh, run by a bash under the agent's name (~/bin/claude) that
// sleeps on a pipe, so it forks nothing.
inline void installStandInAgent(const testing::SshServer& server) {
    const QString home = server.keyUserHome();
    QDir().mkpath(home + QStringLiteral("/bin"));
    QFile::copy(QStringLiteral("/bin/bash"), home + QStringLiteral("/bin/claude"));
    QFile agent(home + QStringLiteral("/agent.sh"));
    agent.open(QIODevice::WriteOnly);
    agent.write("exec 9<> <(:)\nfor n in $(seq 1 400); do printf '%0100d\\n' \"$n\"; "
                "done\nn=0\nwhile :; do n=$((n+1)); printf '\\r\\033[K* Working on step %d "
                "(esc to interrupt)' \"$n\"; read -t $((2 + RANDOM % 5)) -u 9; done\n");
    agent.close();
    server.runAsKeyUser(QStringLiteral("chmod 755 ~/bin/claude"));
}

// The fixture with agentCount tmux sessions on two sockets, each running the stand-in agent,
// started once per process and count.
inline testing::SshServer& serverWithAgents(int agentCount) {
    return sharedServer(
        QStringLiteral("agents-%1").arg(agentCount), [&](testing::SshServer& server) {
            installStandInAgent(server);
            startSessions(server, agentCount,
                          QStringLiteral("s=''; [ $((i % 2)) = 0 ] && s='-L work'; "
                                         "tmux $s new-session -d -x 120 -y 40 -s agent-$i "
                                         "\"$HOME/bin/claude $HOME/agent.sh\""));
        });
}

// Opens every connection of a model through /usr/bin/ssh to the fixture; they share its control
// master.
class SystemSshFactory : public SSHConnectionFactoryProviding {
public:
    explicit SystemSshFactory(const testing::SshServer& server) : m_server(server) {}
    QCoro::Task<std::shared_ptr<SSHConnection>> connect(Server) override {
        co_return testing::systemSshConnection(m_server);
    }

private:
    const testing::SshServer& m_server;
};

inline int runBenchmarks(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace pelicarte::bench
