// Wall time of one pane sweep of a server with 100 tmux sessions (on two sockets, a fifth of
// them running a stand-in agent), sent as one command to the loopback sshd fixture.
#include "LoopbackBench.h"

using namespace pelicarte;

namespace {

void sweepOfOneHundredSessions(benchmark::State& state) {
    const qsizetype panes = bench::timeOnService(
        state, bench::serverWithOneHundredSessions(),
        [](const TmuxService& service) { return service.sampleAllPaneTails(); });
    state.counters["panes"] = static_cast<double>(panes);
}

BENCHMARK(sweepOfOneHundredSessions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return pelicarte::bench::runBenchmarks(argc, argv);
}
