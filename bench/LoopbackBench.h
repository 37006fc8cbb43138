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

// The fixture with 100 tmux sessions (on two sockets, a fifth of them running a stand-in agent),
// started once per process.
inline testing::SshServer& serverWithOneHundredSessions() {
    constexpr int sessionCount = 100;
    static testing::SshServer server;
    static const bool ready = [] {
        server.start();
        const QString bin = server.directory() + "/bin";
        server.runAsKeyUser(QStringLiteral("mkdir -p %1 && cp /bin/sleep %1/claude").arg(bin));
        // Batches keep each set-up command short on a busy machine.
        constexpr int batch = 10;
        for (int first = 1; first <= sessionCount; first += batch) {
            server.runAsKeyUser(
                QStringLiteral("for i in $(seq %1 %2); do s=''; [ $((i % 2)) = 0 ] && s='-L work'; "
                               "a=''; [ $((i % 5)) = 0 ] && a='; %3/claude 1000'; "
                               "tmux $s new-session -d -x 120 -y 40 -s bench-$i && "
                               "tmux $s send-keys -t \"=bench-$i:\" \"seq 1 400$a\" Enter; done")
                    .arg(first)
                    .arg(first + batch - 1)
                    .arg(bin));
        }
        return true;
    }();
    (void)ready;
    return server;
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
