// Wall time of one pane sweep of a server with 100 tmux sessions (on two sockets, a fifth of
// them running a stand-in agent), sent as one command to the loopback sshd fixture.
#include "LoopbackBench.h"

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
    const qsizetype panes =
        bench::timeOnService(state, serverWithSessions(), [](const TmuxService& service) {
            return service.sampleAllPaneTails();
        });
    state.counters["panes"] = static_cast<double>(panes);
}

BENCHMARK(sweepOfOneHundredSessions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return pelicarte::bench::runBenchmarks(argc, argv);
}
