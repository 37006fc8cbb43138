// Cost of one status round for a server with 100 panes: classifying the sweep's captures (a
// worker thread) and publishing them (the GUI thread). Goal: under 160 ms of CPU in all per 8 s
// round, the GUI thread's share under 10 ms. The captures are the real screens of the status
// fixtures, each under 160 lines of real build output, as a 200-line sweep returns them.
// With steering and summaries on, unchanged screens must cost no model call after they settled.
// And the GUI thread's time to publish a fresh model's first sweep of 100, 300 and 1,000 panes,
// where every row is new, and the CPU of a round in which every agent redrew its last line.
#include "EphemeralModel.h"

#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/steering/Steering.h"
#include "PelicarteKit/steering/SteeringTriggers.h"

#include "PelicarteCore/dispatch/GatewayAddress.h"

#include "fakes/FakeAIGateway.h"
#include "support/FollowedClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QThread>

#include <ctime>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

using namespace pelicarte;

namespace {

constexpr int paneCount = 100;
const QUuid serverId = QUuid::fromString(QStringLiteral("12345678-9ABC-DEF0-1234-56789ABCDEF0"));

QString readFixture(const QString& name) {
    QFile file(QStringLiteral(PELICARTE_STATUS_FIXTURES "/") + name);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// The agent named by a fixture's file name, as the pane's foreground command.
std::optional<QString> commandOf(const QString& fixture) {
    for (const char* agent : {"claude", "codex", "gemini", "qwen", "grok"})
        if (fixture.startsWith(QLatin1String(agent)) && !fixture.contains(QLatin1String("exited")))
            return QString::fromLatin1(agent);
    return std::nullopt;
}

QList<PaneTail> sweep(int panes = paneCount) {
    const QStringList fixtures =
        QDir(QStringLiteral(PELICARTE_STATUS_FIXTURES)).entryList({QStringLiteral("*.ansi")});
    QStringList scrollback = readFixture(QStringLiteral("build-output.ansi")).split(u'\n');
    while (scrollback.size() < 160)
        scrollback += scrollback;
    const QString above = scrollback.mid(0, 160).join(u'\n') + u'\n';
    QList<PaneTail> rows;
    for (int i = 0; i < panes; ++i) {
        const QString fixture = fixtures[i % fixtures.size()];
        const QString screen = readFixture(fixture);
        PaneTail row;
        row.sessionName = QStringLiteral("session-%1").arg(i);
        row.tail = above + screen;
        row.escapedBottom = screen.split(u'\n').mid(screen.count(u'\n') - 6).join(u'\n');
        row.currentCommand = commandOf(fixture);
        row.agentAlive = row.currentCommand.has_value();
        row.isAlternateScreen = false;
        row.paneTitle = QStringLiteral("✳ Task %1").arg(i);
        rows.append(row);
    }
    return rows;
}

// The worker's share: the text work over one sweep.
void ClassifySweep(benchmark::State& state) {
    const QList<PaneTail> rows = sweep();
    for (auto _ : state)
        benchmark::DoNotOptimize(StatusSampling::classifyPaneSamples(rows, serverId, {}, {}));
}
BENCHMARK(ClassifySweep)->Unit(benchmark::kMillisecond);

// A steady round, as the sampler runs it: classification on a pool thread, publication here.
// CPU time is this (the GUI) thread's share; the process variant counts both.
void ApplySweepDetached(benchmark::State& state) {
    const QTemporaryDir folder;
    const std::unique_ptr<AppModel> appModel = ephemeralModel(folder);
    const QList<PaneTail> rows = sweep();
    quint64 epoch = 0;
    QCoro::waitFor(
        appModel->statusSamplingService().applyPaneTailsDetached(rows, serverId, ++epoch));
    for (auto _ : state) {
        QCoro::waitFor(
            appModel->statusSamplingService().applyPaneTailsDetached(rows, serverId, ++epoch));
        QCoreApplication::sendPostedEvents();
    }
}
BENCHMARK(ApplySweepDetached)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ApplySweepDetached)
    ->Name("ApplySweepDetached/process")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// A round where every agent redrew its last line since the last, as working agents do: each
// row's tail differs from the round before only there.
void ApplyRedrawnSweepDetached(benchmark::State& state) {
    const QTemporaryDir folder;
    const std::unique_ptr<AppModel> appModel = ephemeralModel(folder);
    QList<PaneTail> rows = sweep();
    QList<PaneTail> redrawn = rows;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        rows[i].tail += QStringLiteral("\n* Working on step 1 (esc to interrupt)");
        redrawn[i].tail += QStringLiteral("\n* Working on step 2 (esc to interrupt)");
    }
    quint64 epoch = 0;
    QCoro::waitFor(
        appModel->statusSamplingService().applyPaneTailsDetached(rows, serverId, ++epoch));
    for (auto _ : state) {
        const QList<PaneTail>& round = epoch % 2 ? redrawn : rows;
        QCoro::waitFor(
            appModel->statusSamplingService().applyPaneTailsDetached(round, serverId, ++epoch));
        QCoreApplication::sendPostedEvents();
    }
}
BENCHMARK(ApplyRedrawnSweepDetached)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A fresh model's first round, classified on a pool thread: the time is this (the GUI) thread's
// CPU while the round is applied, publication nearly all of it.
void PublishFirstSweep(benchmark::State& state) {
    const QList<PaneTail> rows = sweep(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const QTemporaryDir folder;
        const std::unique_ptr<AppModel> appModel = ephemeralModel(folder);
        const double before = threadCpuSeconds();
        QCoro::waitFor(appModel->statusSamplingService().applyPaneTailsDetached(rows, serverId, 1));
        // What the round leaves for the next turn of the event loop is its work too.
        QCoreApplication::sendPostedEvents();
        state.SetIterationTime(threadCpuSeconds() - before);
    }
}
BENCHMARK(PublishFirstSweep)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000);

// The same round with every pane steered ("Suggest") and summaries due, over the stand-in
// gateway. Two warm-up rounds 8 s apart let the stops settle and the calls answer; the measured
// rounds see the same screens again and must make no request.
void ApplySweepSteering(benchmark::State& state) {
    const QTemporaryDir folder;
    fakes::FakeAIGateway gateway;
    const fakes::FakeAIGateway::Answer both{fakes::FakeAIGateway::textReply(
        QStringLiteral(R"({"action": "suggest", "text": "go", "reason": "r", "summary": "s"})"))};
    gateway.script(QList<fakes::FakeAIGateway::Answer>(4 * paneCount, both));
    {
        QSettings settings(folder.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
        settings.setValue(GatewayAddress::settingKey, gateway.address());
    }
    QDateTime now = QDateTime::currentDateTimeUtc();
    const testing::IsolatedGatewaySession signedIn;
    const std::unique_ptr<AppModel> appModel = ephemeralModel(folder, [&](AppModelDependencies& d) {
        d.clock = std::make_shared<testing::FollowedClock>(now);
        d.gatewaySession = signedIn.session();
    });
    signedIn.signIn();
    const QList<PaneTail> rows = sweep();
    for (const PaneTail& row : rows) {
        const PerSessionSteeringConfig config{serverId,
                                              std::nullopt,
                                              row.sessionName,
                                              SteeringMode::suggest,
                                              SteeringPrompt::seedBuiltIn().id,
                                              {},
                                              {}};
        appModel->steeringService().updateSteeringConfig(config);
    }
    const auto idle = [&] {
        return appModel->steering().steeringInFlight().get().isEmpty() &&
               appModel->steeringTriggers().waitingSummaryInFlight().get().isEmpty();
    };
    quint64 epoch = 0;
    for (int warmUp = 0; warmUp < 2; ++warmUp) {
        QCoro::waitFor(
            appModel->statusSamplingService().applyPaneTailsDetached(rows, serverId, ++epoch));
        for (int i = 0; i < 2000 && !idle(); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        now = now.addSecs(8);
    }
    const qsizetype warmRequests = gateway.requests().size();
    for (auto _ : state) {
        QCoro::waitFor(
            appModel->statusSamplingService().applyPaneTailsDetached(rows, serverId, ++epoch));
        now = now.addSecs(8);
    }
    QCoreApplication::processEvents();
    state.counters["warmUpRequests"] = double(warmRequests);
    state.counters["laterRequests"] = double(gateway.requests().size() - warmRequests);
    if (gateway.requests().size() != warmRequests)
        state.SkipWithError("a steady round asked the gateway");
}
BENCHMARK(ApplySweepSteering)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
