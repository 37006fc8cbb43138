// Wall time and GUI-thread CPU time of one status sweep of a server with 100 tmux sessions by the
// application model (connect, host name, pane sample and, every sweep here, the slower half:
// listing, sidecar titles and agent ids), in-process (libssh) and through /usr/bin/ssh.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/model/AppModelFixture.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionDiscovery.h"

#include "LoopbackModelBench.h"

#include <ctime>

using namespace pelicarte;
using pelicarte::testing::SshServer;

namespace {

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void sweep(benchmark::State& state, bool systemSsh) {
    SshServer& server = bench::serverWithOneHundredSessions();
    pelicarte::testing::AppModelFixture fixture;
    const Server box = bench::makeModelOnLoopback(fixture, server, systemSsh);
    AppModel& model = *fixture.model;

    double guiMs = 0;
    for (auto _ : state) {
        // Every sweep here runs the slower half too.
        fixture.now = fixture.now.addSecs(16);
        const double before = threadCpuMs();
        pelicarte::testing::runTask(model.sessionDiscovery().sampleSessionStatuses(box.id));
        guiMs += threadCpuMs() - before;
    }
    state.counters["gui_ms"] = benchmark::Counter(guiMs, benchmark::Counter::kAvgIterations);
    state.counters["sessions"] =
        static_cast<double>(model.sessionDirectory().sessionsByServerId.get().value(box.id).size());
}

void sweepInProcess(benchmark::State& state) {
    sweep(state, false);
}

void sweepThroughSystemSsh(benchmark::State& state) {
    sweep(state, true);
}

BENCHMARK(sweepInProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(sweepThroughSystemSsh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    return pelicarte::bench::runBenchmarks(argc, argv);
}
