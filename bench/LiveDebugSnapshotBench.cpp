// Cost of one live-debug snapshot, taken on the GUI thread for every support query: 20 servers,
// 2,000 sampled sessions with working folders and sub-agent counts, a device key and a full
// diagnostic log (500 entries). Goal: under 5 ms per snapshot.
#include "EphemeralModel.h"

#include "PelicarteKit/account/DeviceKeyService.h"
#include "PelicarteKit/livedebug/LiveDebugSupport.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/SavedServers.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/diagnostics/DiagnosticsBundle.h"
#include "PelicarteCore/ssh/DeviceKeyFolder.h"
#include "support/model/SampledValues.h"

#include <benchmark/benchmark.h>

using namespace pelicarte;

namespace {

// The counts multiply: 20 servers of 100 sessions give 2,000 keys in the state and folder maps,
// and 500 in the sub-agent map, which takes every fourth session.
constexpr int serverCount = 20;
constexpr int sessionsPerServer = 100;
constexpr int logEntries = 500;

// Builds everything before the timed loops start. The model works with paths in folder, so folder
// must outlive it; both callers declare the folder first, and C++ destroys locals in reverse
// order.
std::unique_ptr<AppModel> populatedModel(const QTemporaryDir& folder) {
    // The device key goes to folder too.
    auto model = ephemeralModel(folder, [&folder](AppModelDependencies& d) {
        d.deviceKeyFileStore = std::make_shared<DeviceKeyFolder>(folder.path());
    });
    QList<Server> servers;
    QHash<SessionStateKey, AwaitingState> states;
    QHash<SessionStateKey, QString> folders;
    QHash<SessionStateKey, qint64> subagents;
    for (int s = 0; s < serverCount; ++s) {
        Server server;
        server.id = QUuid::createUuid();
        server.displayName = QStringLiteral("Server %1").arg(s);
        server.hostname = QStringLiteral("host%1.example").arg(s);
        server.port = 22;
        server.username = QStringLiteral("dev");
        // Both kinds of sign-in occur equally often: even servers take an SSH config alias (server
        // 4 has alias4), odd ones a password account (server 5 has account-5).
        server.authMethod =
            s % 2 ? ServerAuthMethod::password(QStringLiteral("account-%1").arg(s))
                  : ServerAuthMethod::systemSSHConfig(QStringLiteral("alias%1").arg(s));
        servers.append(server);
        for (int i = 0; i < sessionsPerServer; ++i) {
            // The key carries the id just given to the server, which ties the sampled values to
            // the saved servers; std::nullopt stands for a session without a named socket.
            const SessionStateKey key{server.id, QStringLiteral("work-%1").arg(i), std::nullopt};
            states.insert(key, AwaitingState(i % 5));
            folders.insert(key, QStringLiteral("/home/dev/projects/repository-%1").arg(i));
            // Counts run through 0, 1 and 2, so an entry of zero occurs beside sessions with no
            // entry at all: session 0 gets 0, session 4 gets 1, session 8 gets 2 and session 5
            // gets nothing.
            if (i % 4 == 0)
                subagents.insert(key, i % 3);
        }
    }
    model->savedServersService().replaceServers(servers);
    testing::SampledValues(model->statusSamplingService()).states(states);
    testing::SampledValues(model->statusSamplingService()).workingDirs(folders);
    testing::SampledValues(model->statusSamplingService()).runningSubagents(subagents);
    model->deviceKey().ensureDeviceKey();
    // The log belongs to the process, not to the model, so each call of this function adds another
    // 500 entries. Each arg() fills every place of the lowest marker left, so %3 is filled three
    // times: entry 21 names host1.example, token=abc21, password=hunter21 and repository-21.
    for (int i = 0; i < logEntries; ++i)
        DiagnosticLog::shared().info(
            QStringLiteral("bench"),
            QStringLiteral("sweep of host%1.example finished: %2 sessions listed, token=abc%3 "
                           "password=hunter%3 in /home/dev/projects/repository-%3")
                .arg(i % serverCount)
                .arg(sessionsPerServer)
                .arg(i));
    return model;
}

void BM_LiveDebugSnapshot(benchmark::State& state) {
    QTemporaryDir folder;
    const auto model = populatedModel(folder);
    for (auto _ : state) {
        // The snapshot is destroyed at the end of each iteration, so freeing it is part of the
        // measured time.
        AppStateSnapshot snapshot = model->liveDebugSupport().liveDebugSnapshot();
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_LiveDebugSnapshot)->Unit(benchmark::kMillisecond);

// The part of the snapshot spent on the log: its text and the scrubbed support report over it.
void BM_LogAndReportTexts(benchmark::State& state) {
    QTemporaryDir folder;
    const auto model = populatedModel(folder);
    // Taken once outside the loop, so that gathering the model's state stays out of this figure.
    const AppStateSnapshot snapshot = model->liveDebugSupport().liveDebugSnapshot();
    for (auto _ : state) {
        // The text is formatted anew in each iteration because its cost is to be counted along
        // with the report's.
        const QString log = DiagnosticLog::shared().formattedText();
        benchmark::DoNotOptimize(DiagnosticsBundle::build(
            snapshot.appVersion, snapshot.platform, snapshot.osVersion, snapshot.deviceName,
            snapshot.deviceKeyFingerprint, snapshot.servers, log, QDateTime::currentDateTimeUtc(),
            DiagnosticsBundle::defaultMaxLength));
    }
}
BENCHMARK(BM_LogAndReportTexts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The application object comes first and outlives the runs, so the Qt objects of each model
    // are made and destroyed while it exists.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
