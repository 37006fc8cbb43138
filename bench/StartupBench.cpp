// Start-up time of the application: from the moment `pelicarte` is started to its main window's
// first paint, on a private X server with openbox, with no other copy running. Build it and the
// `pelicarte` target in Release; each repetition is one start, the statistics give the median and
// the worst of ten.
#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/model/Workspace.h"
#include "PelicarteCore/persistence/ServerStore.h"
#include "PelicarteCore/persistence/WorkspaceStore.h"

#include "ProcessFigures.h"

#include "support/PrivateDisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

namespace {

using namespace pelicarte;

constexpr int savedServers = 20;
constexpr int workspaceItems = 2000;

// Servers on a port nothing listens on, so nothing waits on the network, and workspaces that
// file 2,000 sessions across them.
void populate(const QString& dataHome) {
    const QString folder = dataHome + QStringLiteral("/Pelicarte");
    QDir().mkpath(folder);
    QList<Server> servers;
    for (int i = 0; i < savedServers; ++i) {
        Server server;
        server.id = QUuid::createUuid();
        server.lifetimeToken = QUuid::createUuid();
        server.displayName = QStringLiteral("Server %1").arg(i);
        server.hostname = QStringLiteral("127.0.0.1");
        server.port = 9;
        servers << server;
    }
    ServerStore(folder + QStringLiteral("/servers.json")).saveAll(servers);
    QList<Workspace> workspaces;
    for (int w = 0; w < 20; ++w) {
        Workspace workspace;
        workspace.id = QUuid::createUuid();
        workspace.name = QStringLiteral("Workspace %1").arg(w);
        for (int i = 0; i < workspaceItems / 20; ++i) {
            WorkspaceItem item;
            item.id = QUuid::createUuid();
            item.serverId = servers[(w + i) % savedServers].id;
            item.tmuxSessionName = QStringLiteral("session-%1-%2").arg(w).arg(i);
            workspace.items << item;
        }
        workspaces << workspace;
    }
    WorkspaceStore(folder + QStringLiteral("/workspaces.json")).saveAll(workspaces);
}

// Milliseconds from the start to the first paint the window reports; negative when it fails.
double oneStart(const QTemporaryDir& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    for (const char* folder : {"CONFIG", "DATA", "STATE", "CACHE"})
        environment.insert(QStringLiteral("XDG_%1_HOME").arg(QLatin1String(folder)),
                           home.filePath(QString::fromLatin1(folder).toLower()));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
    environment.insert(QStringLiteral("PELICARTE_REPORT_FIRST_PAINT"), QStringLiteral("1"));
    QProcess app;
    app.setProcessEnvironment(environment);
    const qint64 started = bench::monotonicNanoseconds();
    app.start(QStringLiteral(PELICARTE_EXECUTABLE), {});
    QByteArray output;
    while (!output.contains('\n') && app.waitForReadyRead(20000))
        output += app.readAllStandardOutput();
    const qint64 painted =
        output.mid(output.indexOf("first-paint ") + 12).split(' ')[0].toLongLong();
    app.terminate();
    app.waitForFinished(10000);
    return painted > 0 ? double(painted - started) / 1e6 : -1;
}

void startUp(benchmark::State& state, bool populated) {
    QTemporaryDir home;
    QDir(home.path()).mkdir(QStringLiteral("run"));
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (populated)
        populate(home.filePath(QStringLiteral("data")));
    for (auto _ : state) {
        const double milliseconds = oneStart(home);
        if (milliseconds < 0) {
            state.SkipWithError("the main window did not paint");
            break;
        }
        state.SetIterationTime(milliseconds / 1000);
    }
}

double worst(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

// Ten single starts each, reported as their median and worst.
void tenStarts(benchmark::internal::Benchmark* bench) {
    bench->Iterations(1)
        ->Repetitions(10)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("worst", worst)
        ->ReportAggregatesOnly(true);
}

BENCHMARK_CAPTURE(startUp, emptyHome, false)->Apply(tenStarts);
BENCHMARK_CAPTURE(startUp, twentyServersTwoThousandItems, true)->Apply(tenStarts);

} // namespace

int main(int argc, char** argv) {
    using pelicarte::testing::PrivateDisplay;
    const PrivateDisplay display(PrivateDisplay::WindowManager::openbox);
    if (!display.isRunning())
        return 1;
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
