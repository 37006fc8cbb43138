// Wall time of one pane sweep of a server with 100 tmux sessions (on two sockets, a fifth of
// them running a stand-in agent), sent as one command to the loopback sshd fixture.
#include "PelicarteCore/tmux/TmuxService.h"
#include "support/RunTask.h"
#include "support/SshServer.h"
#include "support/SystemSshTestConnection.h"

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

void sweepOfOneHundredSessions(benchmark::State& state) {
    SshServer& server = serverWithSessions();
    // Through /usr/bin/ssh: the in-process connection aborted with heap corruption in this
    // benchmark's runs so far.
    const auto connection = pelicarte::testing::systemSshConnection(server);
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
