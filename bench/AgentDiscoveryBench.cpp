// Wall time of one session-title discovery on a server with 100 tmux sessions, each running a
// stand-in Claude that leaves its sidecar, sent as one command to the loopback sshd fixture.
// Goal: under 5 s.
#include "LoopbackBench.h"

#include <QDir>
#include <QThread>

using namespace pelicarte;
using pelicarte::testing::SshServer;

namespace {

// The benchmark asks for the server before it hands over to the timing helper, so starting sshd
// and filling it with sessions happens ahead of the measured discovery. The server is a
// function-local static that later calls reuse.
constexpr int sessionCount = 100;

SshServer& serverWithAgents() {
    static SshServer server;
    // Initialising this static runs the setup once per process, however often the benchmark
    // function is entered.
    static const bool ready = [] {
        server.start();
        server.runAsKeyUser(
            QStringLiteral("mkdir -p \"$HOME/bin\" && cp '%1/claude' \"$HOME/bin/\"")
                .arg(QStringLiteral(PELICARTE_AGENT_FIXTURES)));
        // Ten sessions go into each remote command: 1-10, then 11-20, up to 91-100. Keep
        // sessionCount a multiple of batch, since the last range is not cut short.
        constexpr int batch = 10;
        for (int first = 1; first <= sessionCount; first += batch) {
            server.runAsKeyUser(
                QStringLiteral(
                    "for i in $(seq %1 %2); do "
                    "id=$(printf '%08x-0000-4000-8000-%012x' $i $i); "
                    "tmux new-session -d -s bench-$i \"$HOME/bin/claude $id 'Task $i'\"; "
                    "done")
                    .arg(first)
                    .arg(first + batch - 1));
        }
        // Detached sessions return before their agents have written anything, so the files are
        // counted; a directory not yet created counts as zero.
        const QString sidecars = server.keyUserHome() + "/.claude/sessions";
        while (QDir(sidecars).entryList(QDir::Files).size() < sessionCount)
            QThread::msleep(100);
        return true;
    }();
    (void)ready;
    return server;
}

void sidecarTitlesOfOneHundredAgents(benchmark::State& state) {
    const qsizetype titles =
        bench::timeOnService(state, serverWithAgents(), [](const TmuxService& service) {
            return service.discoverSidecarTitles();
        });
    // Reported beside the time, so a fast run that found too few titles shows.
    state.counters["titles"] = static_cast<double>(titles);
}

// Real time counts the wait for the server, which this process's CPU time would miss.
BENCHMARK(sidecarTitlesOfOneHundredAgents)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return pelicarte::bench::runBenchmarks(argc, argv);
}
