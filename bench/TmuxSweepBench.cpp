// Wall time of one pane sweep of a server with 100 tmux sessions (on two sockets, a fifth of
// them running a stand-in agent), sent as one command to the loopback sshd fixture.
#include "PelicarteCore/tmux/TmuxService.h"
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
    const TmuxService service(
        std::make_shared<pelicarte::testing::SystemSshTestConnection>(server));
    qsizetype panes = 0;
    for (auto _ : state) {
        panes = QCoro::waitFor(service.sampleAllPaneTails()).size();
    }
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
