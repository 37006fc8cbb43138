// One get_diagnostics_bundle frame through the live-debug session on the GUI thread: decoded,
// answered from a fresh snapshot (100 servers, a 500-entry log, the scrubbed report) and encoded
// for the relay. Goal: under 10 ms per frame.
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/desktop/RecoveryTriggerSources.h"
#include "PelicarteKit/livedebug/LiveDebugSupport.h"
#include "PelicarteKit/livedebug/views/LiveDebugRelaySessions.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/servers/SavedServers.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/persistence/InMemoryKnownHostsStore.h"
#include "PelicarteCore/persistence/InMemorySecretStore.h"
#include "PelicarteCore/persistence/InMemoryServerStore.h"
#include "PelicarteCore/persistence/InMemoryWorkspaceStore.h"

#include "support/model/IsolatedGatewaySession.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace pelicarte;

namespace {

constexpr int serverCount = 100;
constexpr int logEntries = 500;

// Stands in for the relay: keeps the session's callbacks and counts what it sends.
struct BenchTransport final : LiveDebugTransport {
    void connect(DataHandler data, CloseHandler) override { onData = std::move(data); }
    void send(const QByteArray& bytes) override { lastSent = bytes; }
    void close() override {}

    DataHandler onData;
    QByteArray lastSent;
};

// Makes a fresh stand-in for each session and points the rig's at it.
class BenchTransports final : public LiveDebugTransportMaking {
public:
    explicit BenchTransports(std::shared_ptr<BenchTransport>& made) : m_made(made) {}
    std::shared_ptr<LiveDebugTransport> makeTransport(const QUrl&, const QString&) override {
        m_made = std::make_shared<BenchTransport>();
        return m_made;
    }

private:
    std::shared_ptr<BenchTransport>& m_made;
};

struct BenchRig {
    BenchRig() {
        AppModelDependencies d;
        d.serverStore = std::make_shared<InMemoryServerStore>();
        d.workspaceStore = std::make_shared<InMemoryWorkspaceStore>();
        d.secretStore = std::make_shared<InMemorySecretStore>();
        d.knownHosts = std::make_shared<InMemoryKnownHostsStore>();
        d.gatewaySession = pelicarte::testing::IsolatedGatewaySession().session();
        d.storageIsEphemeral = true;
        d.standardDefaults = DefaultsStore::inFile(folder.filePath(QStringLiteral("d.ini")));
        d.recoveryTriggers = std::make_shared<RecoveryTriggerSources>();
        LiveDebugSession::Environment environment;
        environment.relayAddress = QStringLiteral("ws://127.0.0.1:9/api/live-debug/device");
        environment.transports = std::make_shared<BenchTransports>(transport);
        d.liveDebugSessionFactory =
            std::make_shared<LiveDebugRelaySessions>(std::move(environment));
        model = std::make_unique<AppModel>(d);
        QList<Server> servers;
        for (int s = 0; s < serverCount; ++s) {
            Server server;
            server.id = QUuid::createUuid();
            server.displayName = QStringLiteral("Server %1").arg(s);
            server.hostname = QStringLiteral("host%1.example").arg(s);
            server.port = 22;
            server.username = QStringLiteral("dev");
            server.authMethod = ServerAuthMethod::systemSSHConfig(QStringLiteral("alias%1").arg(s));
            servers.append(server);
        }
        model->savedServersService().replaceServers(servers);
        for (int i = 0; i < logEntries; ++i)
            DiagnosticLog::shared().info(
                QStringLiteral("bench"),
                QStringLiteral("sweep of host%1.example: token=abc%2 password=hunter%2 "
                               "Cookie: norvanta_session=s%2 AKIAIOSFODNN7EXAMPLE")
                    .arg(i % serverCount)
                    .arg(i));
        model->liveDebugSupport().liveDebug().start(QStringLiteral("bench-cookie"));
        frame = QJsonDocument(
                    QJsonObject{{"v", 1},
                                {"session", model->liveDebugSupport().liveDebug().sessionId()},
                                {"id", "q"},
                                {"query", "get_diagnostics_bundle"}})
                    .toJson(QJsonDocument::Compact);
    }

    QTemporaryDir folder;
    std::shared_ptr<BenchTransport> transport;
    std::unique_ptr<AppModel> model;
    QByteArray frame;
};

void BM_DiagnosticsBundleFrame(benchmark::State& state) {
    BenchRig rig;
    for (auto _ : state) {
        rig.transport->onData(rig.frame);
        benchmark::DoNotOptimize(rig.transport->lastSent);
    }
    if (rig.transport->lastSent.isEmpty())
        state.SkipWithError("no answer was sent");
    state.counters["answerBytes"] = double(rig.transport->lastSent.size());
}
BENCHMARK(BM_DiagnosticsBundleFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
