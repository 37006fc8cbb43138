// Wall time of one pane sweep of a server with 100 tmux sessions (on two sockets, a fifth of
// them running a stand-in agent), sent as one command over the in-process connection to the
// loopback sshd fixture.
#include "PelicarteCore/persistence/InMemoryKnownHostsStore.h"
#include "PelicarteCore/ssh/InProcessSSHConnection.h"
#include "PelicarteCore/tmux/TmuxService.h"
#include "support/RunTask.h"
#include "support/SshServer.h"

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

using namespace pelicarte;
using pelicarte::testing::SshServer;

namespace {

constexpr int sessionCount = 100;

SshServer& serverWithSessions() {
    static SshServer server;
    static const bool ready = [] {
        server.start();
        const QString bin = server.directory() + "/bin";
        server.runAsKeyUser(
            QStringLiteral(
                "mkdir -p %1 && printf '#!/bin/sh\\necho agent ready\\nwhile :; do sleep 5; "
                "done\\n' > %1/claude && chmod +x %1/claude && "
                "for i in $(seq 1 %2); do s=''; [ $((i % 2)) = 0 ] && s='-L work'; "
                "p=''; [ $((i % 5)) = 0 ] && p=%1/claude; "
                "tmux $s new-session -d -x 120 -y 40 -s bench-$i $p; "
                "tmux $s send-keys -t \"=bench-$i:\" 'seq 1 400' Enter; done")
                .arg(bin)
                .arg(sessionCount));
        return true;
    }();
    (void)ready;
    return server;
}

void sweepOfOneHundredSessions(benchmark::State& state) {
    SshServer& server = serverWithSessions();
    const SSHConnectionParameters login{
        server.host(), server.port(), server.keyUser(),
        SSHConnectionParameters::PrivateKeyBytes{server.clientPrivateKey(), std::nullopt},
        std::nullopt};
    const auto connection = pelicarte::testing::runTask(
        InProcessSSHConnection::open(login, std::make_shared<InMemoryKnownHostsStore>()));
    const TmuxService service(connection);
    qsizetype panes = 0;
    for (auto _ : state) {
        panes = pelicarte::testing::runTask(service.sampleAllPaneTails()).size();
    }
    pelicarte::testing::runTask(connection->close());
    state.counters["panes"] = static_cast<double>(panes);
}

BENCHMARK(sweepOfOneHundredSessions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
