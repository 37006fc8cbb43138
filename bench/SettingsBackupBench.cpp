// The settings backup and the export file at a large setup: 1,000 workspaces of 20 sessions on 50
// servers. A snapshot with its PUT body, target under 50 ms; merging that document into a device
// that already holds it (nothing saved), under 50 ms; importing 1,000 workspaces and 100 servers
// into file stores, writes included, under 200 ms.
#include "EphemeralModel.h"

#include "PelicarteKit/account/SettingsSyncClient.h"
#include "PelicarteKit/backup/SettingsSync.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/persistence/ServerStore.h"
#include "PelicarteCore/persistence/WorkspaceStore.h"

#include "support/model/IsolatedGatewaySession.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace pelicarte;

// Ids and lifetime tokens are drawn anew on every call, so two calls never describe the same
// servers. A caller therefore has to build its workspaces from the very list it saves.
QList<Server> benchServers(int count) {
    QList<Server> servers;
    for (int i = 0; i < count; ++i) {
        Server server;
        server.id = QUuid::createUuid();
        server.lifetimeToken = QUuid::createUuid();
        server.displayName = QStringLiteral("Server %1").arg(i);
        server.hostname = QStringLiteral("host-%1.example").arg(i);
        server.port = 22;
        server.username = QStringLiteral("me");
        server.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
        servers.append(server);
    }
    return servers;
}

// Deals sessions to the servers in turn, the count carrying on from one workspace to the next. The
// server list must not be empty, since its size is the divisor that picks each item's server.
QList<Workspace> benchWorkspaces(const QList<Server>& servers, int count, int itemsEach) {
    const QDateTime created = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    QList<Workspace> workspaces;
    for (int w = 0; w < count; ++w) {
        Workspace workspace{.id = QUuid::createUuid(),
                            .name = QStringLiteral("Workspace %1").arg(w),
                            .items = {},
                            .sortIndex = w,
                            .createdAt = created,
                            .updatedAt = created,
                            .syncedSessionHashes = std::nullopt};
        for (int i = 0; i < itemsEach; ++i) {
            WorkspaceItem item;
            item.id = QUuid::createUuid();
            // With 50 servers and 20 items each, workspace 0 takes servers 0 to 19, and workspace
            // 2 starts at 40, runs to 49 and goes on with 0 to 9.
            item.serverId = servers[(w * itemsEach + i) % servers.size()].id;
            // The workspace number is part of the name, so no two items name the same session:
            // item 5 of workspace 2 is "w2-s5".
            item.tmuxSessionName = QStringLiteral("w%1-s%2").arg(w).arg(i);
            workspace.items.append(item);
        }
        workspaces.append(workspace);
    }
    return workspaces;
}

// Holds 20,000 items, 400 for each of the 50 servers. The benchmarks declare the folder before the
// model, so the model is destroyed first and its directory is removed after it.
std::unique_ptr<AppModel> largeSetup(const QTemporaryDir& folder) {
    auto model = ephemeralModel(folder);
    const QList<Server> servers = benchServers(50);
    model->savedServersService().replaceServers(servers);
    model->workspaceListService().replaceWorkspaces(benchWorkspaces(servers, 1000, 20));
    return model;
}

// The setup stays outside the loop, while the snapshot is taken again in each iteration, so both
// steps are timed together. Handing the body to DoNotOptimize keeps the compiler from dropping
// work whose result nobody reads.
void snapshotAndPushBody(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = largeSetup(folder);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            SettingsSyncClient::buildPushBody(model->settingsSync().snapshotSettingsForSync(), 42));
}
BENCHMARK(snapshotAndPushBody)->Unit(benchmark::kMillisecond);

// The two halves of the above, to tell where the time goes.
void snapshotAlone(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = largeSetup(folder);
    for (auto _ : state)
        benchmark::DoNotOptimize(model->settingsSync().snapshotSettingsForSync());
}
BENCHMARK(snapshotAlone)->Unit(benchmark::kMillisecond);

void pushBodyAlone(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = largeSetup(folder);
    // Taken once, before timing starts, so that the loop measures the building of the body and
    // nothing of the snapshot.
    const SettingsSyncPayload payload = model->settingsSync().snapshotSettingsForSync();
    for (auto _ : state)
        benchmark::DoNotOptimize(SettingsSyncClient::buildPushBody(payload, 42));
}
BENCHMARK(pushBodyAlone)->Unit(benchmark::kMillisecond);

void mergeOfAnAlreadyHeldDocument(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = largeSetup(folder);
    // The document comes from the model it is merged into, so each workspace in it meets its own
    // copy there. A merge that changes nothing leaves the next iteration the same work.
    const SettingsSyncPayload document = model->settingsSync().snapshotSettingsForSync();
    for (auto _ : state)
        model->settingsSync().mergeSyncedWorkspaces(document.workspaces);
}
BENCHMARK(mergeOfAnAlreadyHeldDocument)->Unit(benchmark::kMillisecond);

void importIntoFileStores(benchmark::State& state) {
    const QTemporaryDir folder;
    const QString exportPath = folder.filePath(QStringLiteral("export.json"));
    {
        // This model lives only inside the block: it is gone before the target is built, and the
        // export file is what passes between the two.
        auto source = ephemeralModel(folder);
        const QList<Server> servers = benchServers(100);
        source->savedServersService().replaceServers(servers);
        source->workspaceListService().replaceWorkspaces(benchWorkspaces(servers, 1000, 20));
        source->workspaceListService().writeExportBundle(exportPath);
    }
    // Servers and workspaces get stores on files in the temporary folder, so their writes are part
    // of the import. Secrets and known hosts stay in memory and add no disk time.
    AppModelDependencies d;
    d.serverStore = std::make_shared<ServerStore>(folder.filePath(QStringLiteral("servers.json")));
    d.workspaceStore =
        std::make_shared<WorkspaceStore>(folder.filePath(QStringLiteral("workspaces.json")));
    d.secretStore = std::make_shared<InMemorySecretStore>();
    d.knownHosts = std::make_shared<InMemoryKnownHostsStore>();
    d.gatewaySession = pelicarte::testing::IsolatedGatewaySession().session();
    d.standardDefaults = DefaultsStore::inFile(folder.filePath(QStringLiteral("target.ini")));
    d.recoveryTriggers = std::make_shared<RecoveryTriggerSources>();
    // One target takes all the imports, so from the second iteration on an import runs against
    // what the one before it left.
    AppModel target(d);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            target.workspaceListService().importBundle(exportPath, WorkspaceImportMode::overwrite));
}
BENCHMARK(importIntoFileStores)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QTemporaryDir dataHome;
    // Set before any benchmark builds a model, so that code which finds its data directory through
    // this variable lands in the temporary one and not in the user's own. The directory lasts
    // until main returns.
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
