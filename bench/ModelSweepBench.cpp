// Wall time and GUI-thread CPU time of one status sweep of a server with 100 tmux sessions by the
// application model (connect, host name, pane sample and, every sweep here, the slower half:
// listing, sidecar titles and agent ids), in-process (libssh) and through /usr/bin/ssh; and the
// server's CPU time (its sshd with all under it, and its tmux servers) for one 16 s round of the
// in-process model: two sweeps, one of them with the slower half (its child-count reads with it).
// And the time from a fresh model's start to every row having its state, at 100, 300 and 1,000
// sessions of a stand-in agent, and the model's CPU while it samples 100 and 1,000 of them.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/background/BackgroundWork.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/sampling/SessionFreshnessCadence.h"
#include "PelicarteKit/sampling/StatusSampling.h"

#include "EveryRowStated.h"
#include "LoopbackModelBench.h"
#include "MeasuredCores.h"
#include "ProcessFigures.h"
#include "ServerCpu.h"

#include "support/WaitUntil.h"
#include "support/model/AppModelFixture.h"

#include <QElapsedTimer>

#include <algorithm>
#include <ctime>
#include <optional>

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
        pelicarte::testing::runTask(model.sessionDiscoveryService().sampleSessionStatuses(box.id));
        guiMs += threadCpuMs() - before;
    }
    state.counters["gui_ms"] = benchmark::Counter(guiMs, benchmark::Counter::kAvgIterations);
    state.counters["sessions"] = static_cast<double>(
        model.sessionDirectory().sessionsByServerId().get().value(box.id).size());
}

void sweepInProcess(benchmark::State& state) {
    sweep(state, false);
}

void sweepThroughSystemSsh(benchmark::State& state) {
    sweep(state, true);
}

void roundOnTheServer(benchmark::State& state) {
    SshServer& server = bench::serverWithOneHundredSessions();
    pelicarte::testing::AppModelFixture fixture;
    const Server box = bench::makeModelOnLoopback(fixture, server, false);
    AppModel& model = *fixture.model;
    const QList<int> roots =
        bench::serverRoots(server, {QStringLiteral("default"), QStringLiteral("work")});
    const auto sweepAfter = [&](int seconds) {
        fixture.now = fixture.now.addSecs(seconds);
        pelicarte::testing::runTask(model.sessionDiscoveryService().sampleSessionStatuses(box.id));
    };
    // The first round reads what later rounds keep.
    sweepAfter(16);
    double serverMs = 0;
    for (auto _ : state) {
        const double before = bench::serverCpuSeconds(roots);
        sweepAfter(8);
        sweepAfter(8);
        serverMs += 1000 * (bench::serverCpuSeconds(roots) - before);
    }
    state.counters["server_ms"] = benchmark::Counter(serverMs, benchmark::Counter::kAvgIterations);
}

// Wall and GUI-thread CPU time from a fresh model's start to every row having its state, and the
// wall time until every row's screen has been read (screens_s), as the application starts: the
// model is made with the server saved and starts its status sampler, as its bootstrap does, whose
// first sweep runs the slower half too; the sessions' agents redraw.
void firstPass(benchmark::State& state) {
    SshServer& server = bench::serverWithAgents(static_cast<int>(state.range(0)));
    double guiMs = 0;
    double screensS = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const qint64 began = bench::monotonicNanoseconds();
        const double before = threadCpuMs();
        pelicarte::testing::AppModelFixture fixture;
        fixture.useWallClock();
        const Server box = bench::makeModelOnLoopback(fixture, server, false);
        SessionDirectory& directory = fixture.model->sessionDirectoryService();
        StatusSampling& sampling = fixture.model->statusSamplingService();
        const bench::EveryRowStated stated(directory.sessionsByServerId(), sampling.sessionStates(),
                                           box.id, state.range(0));
        fixture.model->backgroundWork().startStatusSampler(
            SessionFreshnessCadence::statusSamplerInterval);
        pelicarte::testing::waitUntil([&] { return stated.doneAt().has_value(); }, 60000);
        guiMs += threadCpuMs() - before;
        // Then until every row's screen has been read: the states that the screens give.
        pelicarte::testing::waitUntil(
            [&] {
                return bench::everyScreenRead(directory.sessionsByServerId().get().value(box.id),
                                              sampling.recentScrollbackTails(), box.id);
            },
            60000);
        screensS += static_cast<double>(clock.nsecsElapsed()) / 1e9;
        fixture.model->backgroundWork().stopStatusSampler();
        const std::optional<qint64>& doneAt = stated.doneAt();
        if (!doneAt) {
            const std::string missed =
                "a row has no state a minute after the start (" +
                std::to_string(directory.sessionsByServerId().get().value(box.id).size()) +
                " rows, " + std::to_string(sampling.sessionStates().get().size()) + " states)";
            state.SkipWithError(missed.c_str());
        }
        state.SetIterationTime(doneAt ? static_cast<double>(*doneAt - began) / 1e9 : 0);
    }
    state.counters["gui_ms"] = benchmark::Counter(guiMs, benchmark::Counter::kAvgIterations);
    state.counters["screens_s"] = benchmark::Counter(screensS, benchmark::Counter::kAvgIterations);
}

// The model's CPU, all its threads, as a percentage of one core, and how often its main thread
// woke, while its sampler sweeps a server of agents that redraw, round after round, once the
// first rounds are over; under the bench lock and on its cores when the runner names them.
void steadyCpu(benchmark::State& state) {
    SshServer& server = bench::serverWithAgents(static_cast<int>(state.range(0)));
    bench::enterMeasurement(
        bench::serverRoots(server, {QStringLiteral("default"), QStringLiteral("work")}));
    double percent = 0;
    double wakes = 0;
    for (auto _ : state) {
        pelicarte::testing::AppModelFixture fixture;
        fixture.useWallClock();
        const Server box = bench::makeModelOnLoopback(fixture, server, false);
        fixture.model->backgroundWork().startStatusSampler(
            SessionFreshnessCadence::statusSamplerInterval);
        // The loop sleeps until an event comes: a tick of the bench's own would count as the
        // model's CPU and wakes.
        pelicarte::testing::runEventsFor(20000);
        const qint64 cpuBefore = bench::processCpuNanoseconds();
        const qint64 wakesBefore = bench::guiThreadWakes();
        QElapsedTimer clock;
        clock.start();
        pelicarte::testing::runEventsFor(48000);
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        percent +=
            100 * static_cast<double>(bench::processCpuNanoseconds() - cpuBefore) / 1e9 / seconds;
        wakes += static_cast<double>(bench::guiThreadWakes() - wakesBefore) / seconds;
        fixture.model->backgroundWork().stopStatusSampler();
        state.counters["sessions"] = static_cast<double>(
            fixture.model->sessionDirectory().sessionsByServerId().get().value(box.id).size());
    }
    state.counters["cpu_percent"] = benchmark::Counter(percent, benchmark::Counter::kAvgIterations);
    state.counters["gui_wakes_per_s"] =
        benchmark::Counter(wakes, benchmark::Counter::kAvgIterations);
}

BENCHMARK(steadyCpu)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)->Arg(100)->Arg(1000);
BENCHMARK(firstPass)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000);
BENCHMARK(roundOnTheServer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(sweepInProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(sweepThroughSystemSsh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    return pelicarte::bench::runBenchmarks(argc, argv);
}
